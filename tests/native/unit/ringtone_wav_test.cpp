// The ringtone's WAV image: the synthesised tone against an independent synthesis, its header and
// samples, and the parser that reads an image into samples. The switch that plays it is in
// ringtone_test.cpp.
#include "ringtone/ringtone_wav.hpp"

#include <gtest/gtest.h>
#include <math.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <future>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace tavlo::ringtone {
namespace {

// The last note starts at 1.43 s and lasts 0.52 s, and the other three end earlier, so every
// sample from here on must be silent.
constexpr std::size_t kSamplesFrom1_95s = 46800;  // 1.95 s at 24 kHz
constexpr int kLargestMagnitude = 27851;          // 0.85 × 32767, truncated

// Reads four bytes, lowest first: 24 EE 02 00 gives 0x0002EE24, which is 192,036. The top byte is
// widened to unsigned before its shift, as a value of 0x80 or more would otherwise reach the sign
// bit of an int.
std::uint32_t u32_at(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  return bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) |
         (static_cast<std::uint32_t>(bytes[at + 3]) << 24);
}

std::int16_t sample_at(const std::vector<std::uint16_t>& words, std::size_t index) {
  // The 44-byte header fills the first 22 words, and the cast turns each stored word back into a
  // signed sample.
  return static_cast<std::int16_t>(words[22 + index]);
}

// The same synthesis written independently: one note at a time over the whole phrase, added into
// a shared buffer in table order, with every constant typed out again.
std::vector<std::uint8_t> independent_image() {
  struct {
    float start, freq, dur, amp;
  } notes[] = {
      {0.12f, 587.33f, 0.56f, 0.26f},
      {0.42f, 739.99f, 0.65f, 0.22f},
      {0.76f, 880.0f, 0.82f, 0.25f},
      {1.43f, 739.99f, 0.52f, 0.14f},
  };
  std::vector<float> mix(96000, 0.0f);
  for (const auto& n : notes) {
    for (int j = 0; j < 96000; ++j) {
      float t = static_cast<float>(j) / 24000.0f;
      float c = t - n.start;
      // A note covers its first instant but not its last. Notes may overlap: the second starts at
      // 0.42 s while the first sounds until 0.68 s, which is why samples are added and not
      // assigned.
      if (c < 0.0f || c >= n.dur) continue;
      // The note fades in over its first 18 ms, so 9 ms in it stands at half strength. The release
      // below does the same backwards over the last 160 ms.
      float a = c / 0.018f;
      if (a > 1.0f) a = 1.0f;
      float r = (n.dur - c) / 0.16f;
      if (r > 1.0f) r = 1.0f;
      float d = expf(c * -1.8f);
      float p = (n.freq * 6.2831855f) * c;
      // The tone is a sine at the note's frequency plus a weaker one an octave above.
      float w = sinf(2.0f * p) * 0.2f + sinf(p) * 0.74f;
      // Keep the grouping as it is: float products round at each step, so another order can change
      // the last bit and, after truncation, a byte of the image.
      mix[j] += (((w * n.amp) * a) * r) * d;
    }
  }
  // clang-format off
  const std::uint8_t header[44] = {
      'R', 'I', 'F', 'F',  0x24, 0xEE, 0x02, 0x00,  // 192,036
      'W', 'A', 'V', 'E',  'f', 'm', 't', ' ',
      16, 0, 0, 0,         1, 0,  1, 0,             // PCM, mono
      0xC0, 0x5D, 0, 0,    0x80, 0xBB, 0, 0,        // 24,000 Hz, 48,000 bytes/s
      2, 0,  16, 0,        'd', 'a', 't', 'a',
      0x00, 0xEE, 0x02, 0x00,                       // 192,000
  };
  // clang-format on
  std::vector<std::uint8_t> image(header, header + 44);
  for (float sum : mix) {
    float s = sum < -0.85f ? -0.85f : (sum > 0.85f ? 0.85f : sum);
    s *= 32767.0f;
    s = s < -32768.0f ? -32768.0f : (s > 32767.0f ? 32767.0f : s);
    // Truncation goes towards zero for both signs. Passing through a signed 16-bit value keeps the
    // two's complement pattern, so -2 becomes 0xFFFE and is stored as FE FF.
    const auto value = static_cast<std::uint16_t>(static_cast<std::int16_t>(std::trunc(s)));
    image.push_back(static_cast<std::uint8_t>(value & 0xFF));
    image.push_back(static_cast<std::uint8_t>(value >> 8));
  }
  return image;
}

// Each byte is mixed in by exclusive or before the multiplication, and the product wraps at 64
// bits, which is well defined for unsigned values.
std::uint64_t fnv1a(const std::vector<std::uint8_t>& bytes) {
  std::uint64_t hash = 0xcbf29ce484222325ull;
  for (std::uint8_t byte : bytes) hash = (hash ^ byte) * 0x100000001b3ull;
  return hash;
}

// The sizes follow from 96,000 samples of two bytes: 192,000 bytes of data, 192,044 with the
// header, and 192,036 in the RIFF field, which leaves out its own tag and size.
TEST(RingtoneWav, HeaderDescribesFourSecondsOfMono16BitPcm) {
  const auto bytes = build_ringtone_wav_bytes();
  ASSERT_EQ(bytes.size(), 192044u);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "RIFF");
  EXPECT_EQ(u32_at(bytes, 4), 192036u);
  EXPECT_EQ(std::string(bytes.begin() + 8, bytes.begin() + 16), "WAVEfmt ");
  EXPECT_EQ(u32_at(bytes, 16), 16u);
  EXPECT_EQ(bytes[20] | (bytes[21] << 8), 1);  // PCM
  EXPECT_EQ(bytes[22] | (bytes[23] << 8), 1);  // mono
  EXPECT_EQ(u32_at(bytes, 24), 24000u);
  EXPECT_EQ(u32_at(bytes, 28), 48000u);
  EXPECT_EQ(bytes[32] | (bytes[33] << 8), 2);
  EXPECT_EQ(bytes[34] | (bytes[35] << 8), 16);
  EXPECT_EQ(std::string(bytes.begin() + 36, bytes.begin() + 40), "data");
  EXPECT_EQ(u32_at(bytes, 40), 192000u);
}

TEST(RingtoneWav, MatchesAnIndependentSynthesisByteForByte) {
  const auto built = build_ringtone_wav_bytes();
  const auto expected = independent_image();
  // This has to stop the test when the sizes differ, because the mismatch call below reads as many
  // bytes from expected as built holds.
  ASSERT_EQ(built.size(), expected.size());
  const auto [at, unused] = std::mismatch(built.begin(), built.end(), expected.begin());
  EXPECT_EQ(at, built.end()) << "first difference at byte " << (at - built.begin());
  EXPECT_EQ(fnv1a(built), fnv1a(expected));
}

TEST(RingtoneWav, SilentOutsideTheNotesAndNeverAboveTheClamp) {
  const auto words = build_ringtone_wav();
  // 22 header words and 96,000 samples.
  ASSERT_EQ(words.size(), 96022u);
  EXPECT_EQ(sample_at(words, 0), 0);
  for (std::size_t j = kSamplesFrom1_95s; j < kSampleCount; ++j) {
    ASSERT_EQ(sample_at(words, j), 0) << "sample " << j;
  }
  int largest = 0;
  for (std::size_t j = 0; j < kSampleCount; ++j) {
    largest = std::max(largest, std::abs(static_cast<int>(sample_at(words, j))));
  }
  EXPECT_LE(largest, kLargestMagnitude);
  EXPECT_GT(largest, 1000);  // the notes are actually there
}

TEST(RingtoneWav, WordsTakeTheLowByteFirst) {
  const std::vector<std::uint8_t> bytes = {0x34, 0x12, 0xFF, 0x00, 0x00, 0x80};
  EXPECT_EQ(wav_bytes_to_words(bytes), (std::vector<std::uint16_t>{0x1234, 0x00FF, 0x8000}));
}

// Small WAV images written field by field, so each test can bend the one field it is about.
using Bytes = std::vector<std::uint8_t>;

Bytes le16(std::uint16_t value) {
  return {static_cast<std::uint8_t>(value & 0xFF), static_cast<std::uint8_t>(value >> 8)};
}

// Writes the low half first and then the high half, so 0x0002EE24 comes out as 24 EE 02 00.
Bytes le32(std::uint32_t value) {
  Bytes out = le16(static_cast<std::uint16_t>(value & 0xFFFF));
  const Bytes high = le16(static_cast<std::uint16_t>(value >> 16));
  out.insert(out.end(), high.begin(), high.end());
  return out;
}

Bytes join(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

Bytes text(std::string_view tag) {
  return Bytes(tag.begin(), tag.end());
}

// A chunk with its size field, padded to an even length as RIFF requires.
Bytes chunk(std::string_view tag, const Bytes& body) {
  // The size field counts the body without its padding. A body of three bytes is written with size
  // 3 and followed by one zero, which a reader has to step over by itself.
  Bytes out = join({text(tag), le32(static_cast<std::uint32_t>(body.size())), body});
  if (body.size() % 2 != 0) out.push_back(0);
  return out;
}

// The defaults describe 16-bit mono. The frame size is not worked out from channels and bits, so a
// stereo test has to set both, and a test can make them disagree on purpose.
struct Format {
  std::uint16_t tag = 1;
  std::uint16_t channels = 1;
  std::uint32_t rate = 8000;
  std::uint16_t bits = 16;
  std::uint16_t block_align = 2;
};

// Writes the 16 bytes in the order of the WAV format, where the frame size comes before the bits
// per sample, unlike in the struct. The byte rate is derived from the rate and the frame size.
Bytes fmt_body(const Format& f) {
  return join({le16(f.tag), le16(f.channels), le32(f.rate), le32(f.rate * f.block_align),
               le16(f.block_align), le16(f.bits)});
}

Bytes riff(const Bytes& chunks, std::string_view form = "WAVE") {
  // The extra 4 covers the form tag. With 38 bytes of chunks, as in simple_image(), the size field
  // says 42 and the whole image takes 50 bytes.
  return join(
      {text("RIFF"), le32(static_cast<std::uint32_t>(chunks.size() + 4)), text(form), chunks});
}

// Three samples: 1, -2 and the most negative.
const Bytes kThreeSamples = {0x01, 0x00, 0xFE, 0xFF, 0x00, 0x80};

// The layout is fixed and other tests rely on it: the format chunk starts at byte 12, the data
// chunk at 36, its size field at 40 and the samples at 44.
Bytes simple_image(const Format& format = {}) {
  return riff(join({chunk("fmt ", fmt_body(format)), chunk("data", kThreeSamples)}));
}

// Takes its own copy so that it can even out an odd length before the bytes are paired into words.
std::vector<std::uint16_t> as_words(Bytes bytes) {
  if (bytes.size() % 2 != 0) bytes.push_back(0);
  return wav_bytes_to_words(bytes);
}

// Copies the samples out so they can be compared with a plain vector.
std::vector<std::int16_t> samples_of(const Pcm& pcm) {
  return {pcm.samples.begin(), pcm.samples.end()};
}

TEST(ParseWav, ReadsTheRingtoneImage) {
  const auto image = ringtone_wav();
  const auto pcm = parse_wav(image);
  ASSERT_TRUE(pcm.ok()) << pcm.error();
  EXPECT_EQ(pcm->rate, 24000u);
  EXPECT_EQ(pcm->channels, 1);
  ASSERT_EQ(pcm->samples.size(), kSampleCount);
  // The samples are the image's own words after the 44-byte header, not a copy.
  EXPECT_EQ(static_cast<const void*>(pcm->samples.data()), image.data() + kWavHeaderBytes / 2);
}

TEST(ParseWav, ReadsSignedLittleEndianSamples) {
  // Kept in a named local because the parsed samples point into these words and must not outlive
  // them.
  const auto words = as_words(simple_image());
  const auto pcm = parse_wav(words);
  ASSERT_TRUE(pcm.ok()) << pcm.error();
  EXPECT_EQ(pcm->rate, 8000u);
  EXPECT_EQ(samples_of(*pcm), (std::vector<std::int16_t>{1, -2, -32768}));
}

// The odd-sized chunks are the point here: a parser that forgot the padding byte would read the
// next tag one byte too early and miss the format or the data.
TEST(ParseWav, SkipsOtherChunksAndTheirPadding) {
  struct Case {
    const char* name;
    Bytes image;
  };
  const Format stereo{.channels = 2, .block_align = 4};
  const Case cases[] = {
      {"odd-sized chunk before the format",
       riff(join({chunk("LIST", {'a', 'b', 'c'}), chunk("fmt ", fmt_body({})),
                  chunk("data", kThreeSamples)}))},
      {"odd-sized chunk between format and data",
       riff(join({chunk("fmt ", fmt_body({})), chunk("fact", {7}), chunk("data", kThreeSamples)}))},
      {"format chunk with an extension, odd-sized",
       riff(join({chunk("fmt ", join({fmt_body({}), Bytes{0}})), chunk("data", kThreeSamples)}))},
      {"chunk after the data", riff(join({chunk("fmt ", fmt_body({})), chunk("data", kThreeSamples),
                                          chunk("LIST", {'x'})}))},
      {"stereo", riff(join({chunk("fmt ", fmt_body(stereo)),
                            chunk("data", join({kThreeSamples, Bytes{0x05, 0x00}}))}))},
  };
  for (const Case& c : cases) {
    const auto words = as_words(c.image);
    const auto pcm = parse_wav(words);
    ASSERT_TRUE(pcm.ok()) << c.name << ": " << pcm.error();
    EXPECT_EQ(pcm->rate, 8000u) << c.name;
    // The stereo row has four samples and the others three, so just the first is compared; the
    // check below adds that the samples make up whole frames.
    EXPECT_EQ(samples_of(*pcm).front(), 1) << c.name;
    EXPECT_EQ(pcm->samples.size() % pcm->channels, 0u) << c.name;
  }
}

// Mono data of 5 bytes holds two whole samples and a stray byte. Stereo frames take 4 bytes, so 6
// bytes hold one frame, which is two samples. The rest is dropped and the image is still accepted.
TEST(ParseWav, CutsADataChunkThatEndsInPartOfAFrameToWholeFrames) {
  struct Case {
    const char* name;
    Format format;
    Bytes data;
    std::vector<std::int16_t> samples;
  };
  const Case cases[] = {
      {"mono, odd size", {}, {0x01, 0x00, 0x02, 0x00, 0x03}, {1, 2}},
      {"stereo, one frame and a half",
       {.channels = 2, .block_align = 4},
       {0x01, 0x00, 0x02, 0x00, 0x03, 0x00},
       {1, 2}},
  };
  for (const Case& c : cases) {
    const auto words =
        as_words(riff(join({chunk("fmt ", fmt_body(c.format)), chunk("data", c.data)})));
    const auto pcm = parse_wav(words);
    ASSERT_TRUE(pcm.ok()) << c.name << ": " << pcm.error();
    EXPECT_EQ(samples_of(*pcm), c.samples) << c.name;
  }
}

TEST(ParseWav, RefusesImagesItCannotRead) {
  const Bytes good = simple_image();
  const Bytes pcm_format = fmt_body({});
  Bytes data_overruns = good;
  // This raises the size from 6 to 255 while just 6 bytes follow. The RIFF size stays correct.
  data_overruns[40] = 0xFF;  // the data chunk's size, now past the end of the image
  struct Case {
    const char* name;
    Bytes image;
    std::string_view why;
  };
  // The reasons are compared in full, so they also fix which fault is reported. The two cut images
  // still claim 42 bytes after the RIFF size, with 12 and 40 left, and are called plain
  // "truncated", whereas the overrunning chunk is named. The misspelt tag is passed over as an
  // unknown chunk, so the complaint is about data that comes before any format.
  const Case cases[] = {
      {"empty", {}, "shorter than a RIFF header"},
      {"RIFX byte order", join({text("RIFX"), Bytes(good.begin() + 4, good.end())}),
       "not a RIFF WAVE image"},
      {"another RIFF form", riff(chunk("data", kThreeSamples), "AVI "), "not a RIFF WAVE image"},
      {"cut in the header", Bytes(good.begin(), good.begin() + 20), "truncated"},
      {"cut in the samples", Bytes(good.begin(), good.end() - 2), "truncated"},
      {"data chunk longer than the image", data_overruns, "truncated in chunk \"data\""},
      {"float samples", simple_image({.tag = 3}), "format 3 is not PCM"},
      {"extensible format", simple_image({.tag = 0xFFFE}), "format 65534 is not PCM"},
      {"8-bit samples", simple_image({.bits = 8, .block_align = 1}), "8 bits per sample, not 16"},
      {"no channels", simple_image({.channels = 0}), "no channels"},
      {"no sample rate", simple_image({.rate = 0}), "a sample rate of 0"},
      {"frame size not the channels'", simple_image({.channels = 2, .block_align = 2}),
       "frames of 2 bytes for 2 channels"},
      {"format chunk too short",
       riff(join({chunk("fmt ", Bytes(pcm_format.begin(), pcm_format.begin() + 14)),
                  chunk("data", kThreeSamples)})),
       "format chunk shorter than 16 bytes"},
      {"misspelt format tag",
       riff(join({chunk("fmt_", fmt_body({})), chunk("data", kThreeSamples)})),
       "data before the format chunk"},
      {"no data chunk", riff(chunk("fmt ", fmt_body({}))), "no data chunk"},
      {"no format chunk", riff(chunk("LIST", {'a', 'b'})), "no format chunk"},
      {"empty data", riff(join({chunk("fmt ", fmt_body({})), chunk("data", {})})), "no samples"},
      {"less than one frame",
       riff(join({chunk("fmt ", fmt_body({.channels = 2, .block_align = 4})),
                  chunk("data", {0x01, 0x00})})),
       "no samples"},
  };
  for (const Case& c : cases) {
    const auto words = as_words(c.image);
    const auto pcm = parse_wav(words);
    ASSERT_FALSE(pcm.ok()) << c.name;
    EXPECT_EQ(pcm.error(), std::string(kUnparsableImageText) + ": " + std::string(c.why)) << c.name;
  }
}

TEST(RingtoneWav, ProcessImageIsBuiltOnceAndSharedByConcurrentFirstUses) {
  std::vector<std::future<const std::uint16_t*>> uses;
  for (int i = 0; i < 8; ++i) {
    // The async policy gives each call its own thread. A deferred call would wait for get() and
    // run on the test's thread, one after another.
    uses.push_back(std::async(std::launch::async, [] { return ringtone_wav().data(); }));
  }
  const std::uint16_t* first = ringtone_wav().data();
  // Equal addresses show that the callers share one buffer; equal contents alone would also fit
  // eight separate builds.
  for (auto& use : uses) EXPECT_EQ(use.get(), first);
  const auto image = ringtone_wav();
  const auto fresh = build_ringtone_wav();
  // The shared image must also match a fresh build in length and content, so a shared but damaged
  // buffer would be noticed.
  EXPECT_TRUE(std::equal(image.begin(), image.end(), fresh.begin(), fresh.end()));
}

}  // namespace
}  // namespace tavlo::ringtone
