/*
 * Synthesises the ringtone as a WAV image and reads such images back into samples. Building goes
 * from a 44-byte header through one mixed and clamped sample per time step to a byte vector, which
 * is then packed into 16-bit words. ringtone_wav() does this once and hands out a view of static
 * storage. parse_wav walks the chunks of a word image and returns a view into that same image, so
 * the image must outlive the samples.
 */
#include "ringtone/ringtone_wav.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace tavlo::ringtone {

namespace {

constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint16_t kChannels = 1;
constexpr std::uint16_t kBitsPerSample = 16;
constexpr std::uint16_t kBlockAlign = kChannels * kBitsPerSample / 8;
constexpr std::uint32_t kFormatChunkBytes = 16;
constexpr std::size_t kRiffHeaderBytes = 12;  // "RIFF", size, "WAVE"
constexpr std::size_t kChunkHeaderBytes = 8;  // tag, size

void put_tag(std::vector<std::uint8_t>& out, std::string_view tag) {
  out.insert(out.end(), tag.begin(), tag.end());
}

void put_u16(std::vector<std::uint8_t>& out, std::uint16_t value) {
  out.push_back(static_cast<std::uint8_t>(value & 0xFF));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}

// Low half first, and put_u16 writes the low byte first, so 0x12345678 becomes 78 56 34 12.
void put_u32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  put_u16(out, static_cast<std::uint16_t>(value & 0xFFFF));
  put_u16(out, static_cast<std::uint16_t>(value >> 16));
}

// Writes 12 bytes of RIFF header, 8 + 16 of format chunk and 8 of data header, 44 in all. The RIFF
// size leaves out its own tag and size field: 192,044 - 8 = 192,036.
void put_header(std::vector<std::uint8_t>& out) {
  put_tag(out, "RIFF");
  put_u32(out, static_cast<std::uint32_t>(kWavBytes - 8));
  put_tag(out, "WAVE");
  put_tag(out, "fmt ");
  put_u32(out, kFormatChunkBytes);
  put_u16(out, kFormatPcm);
  put_u16(out, kChannels);
  put_u32(out, kSampleRate);
  put_u32(out, kSampleRate * kBlockAlign);
  put_u16(out, kBlockAlign);
  put_u16(out, kBitsPerSample);
  put_tag(out, "data");
  put_u32(out, static_cast<std::uint32_t>(kWavDataBytes));
}

// One sample at time `t`; the order of every operation is part of the result.
float mix_at(float t) {
  float sum = 0.0f;
  for (const Note& note : kRingtoneNotes) {
    const float c = t - note.start;
    // Notes may overlap and add up: at t = 0.5 the first is 0.38 s in and the second 0.08 s. After
    // the last one ends at 1.95 s the sum stays 0.
    if (!(c >= 0.0f && c < note.duration)) continue;
    // The attack rises from 0 and the release falls towards 0, so a note begins and ends without a
    // jump; 0.009 s in, the attack is 0.5.
    const float attack = std::min(c / kAttackSeconds, 1.0f);
    const float release = std::min((note.duration - c) / kReleaseSeconds, 1.0f);
    const float decay = std::exp(c * -kDecayPerSecond);
    const float phase = (note.frequency * kTwoPi) * c;
    const float wave =
        std::sin(2.0f * phase) * kSecondHarmonicPartial + std::sin(phase) * kFundamentalPartial;
    sum += (((wave * note.amplitude) * attack) * release) * decay;
  }
  return sum;
}

std::int16_t to_sample(float sum) {
  float s = std::min(std::max(sum, -kOutputClamp), kOutputClamp) * kSampleScale;
  // Keeps the cast below in range, since converting a float that does not fit is undefined. With
  // the present constants the first clamp is tighter: a sum of 1.0 gives 0.85 * 32767, stored as
  // 27851.
  s = std::min(std::max(s, kSampleMin), kSampleMax);
  return static_cast<std::int16_t>(s);  // truncates toward zero
}

// The image is held as 16-bit words; this reads it back byte by byte.
class WordBytes {
 public:
  explicit WordBytes(std::span<const std::uint16_t> words) : words_(words) {}
  [[nodiscard]] std::size_t size() const { return words_.size() * 2; }
  // Even offsets take the low byte, so offset 5 is the high byte of word 2 on a host of either
  // byte order. There is no bounds check; callers compare sizes first.
  [[nodiscard]] std::uint8_t at(std::size_t i) const {
    const std::uint16_t word = words_[i / 2];
    return static_cast<std::uint8_t>(i % 2 == 0 ? word & 0xFF : word >> 8);
  }
  [[nodiscard]] std::uint16_t u16(std::size_t i) const {
    return static_cast<std::uint16_t>(at(i) | (at(i + 1) << 8));
  }
  [[nodiscard]] std::uint32_t u32(std::size_t i) const {
    // The upper half is widened before the shift, which would otherwise work on a signed int and
    // could reach its sign bit.
    return static_cast<std::uint32_t>(u16(i)) | (static_cast<std::uint32_t>(u16(i + 2)) << 16);
  }
  [[nodiscard]] std::string tag(std::size_t i) const {
    std::string tag(4, '\0');
    for (std::size_t k = 0; k < tag.size(); ++k) tag[k] = static_cast<char>(at(i + k));
    return tag;
  }

 private:
  std::span<const std::uint16_t> words_;
};

Failure unparsable(std::string_view why) {
  return fail(std::string(kUnparsableImageText) + ": " + std::string(why));
}

struct Format {
  std::uint32_t rate = 0;
  std::uint16_t channels = 0;
  std::uint16_t block_align = 0;
};

// `body` is where the chunk's contents start and `size` how many bytes it holds.
Result<Format> read_format(const WordBytes& bytes, std::size_t body, std::size_t size) {
  // The caller has checked that `size` bytes exist, so this is enough for the reads up to offset
  // 15. Bytes past the sixteenth are ignored.
  if (size < kFormatChunkBytes) return unparsable("format chunk shorter than 16 bytes");
  const std::uint16_t tag = bytes.u16(body);
  if (tag != kFormatPcm) return unparsable("format " + std::to_string(tag) + " is not PCM");
  const Format format{.rate = bytes.u32(body + 4),
                      .channels = bytes.u16(body + 2),
                      .block_align = bytes.u16(body + 12)};
  const std::uint16_t bits = bytes.u16(body + 14);
  if (bits != kBitsPerSample) {
    return unparsable(std::to_string(bits) + " bits per sample, not 16");
  }
  if (format.channels == 0) return unparsable("no channels");
  if (format.rate == 0) return unparsable("a sample rate of 0");
  // Stereo needs 2 * 2 = 4. As channels is at least 1 here, an accepted block_align is never 0,
  // and parse_wav can divide by it.
  if (format.block_align != format.channels * (kBitsPerSample / 8)) {
    return unparsable("frames of " + std::to_string(format.block_align) + " bytes for " +
                      std::to_string(format.channels) + " channels");
  }
  return format;
}

}  // namespace

Result<Pcm> parse_wav(std::span<const std::uint16_t> image) {
  const WordBytes bytes(image);
  if (bytes.size() < kRiffHeaderBytes) return unparsable("shorter than a RIFF header");
  if (bytes.tag(0) != "RIFF" || bytes.tag(8) != "WAVE") return unparsable("not a RIFF WAVE image");
  // What the RIFF chunk claims must be there: a shorter image was cut off.
  const std::size_t riff_size = bytes.u32(4);
  // The subtraction cannot wrap, as at least 12 bytes are present. Bytes beyond the claimed size
  // are ignored.
  if (riff_size > bytes.size() - 8) return unparsable("truncated");
  const std::size_t end = 8 + riff_size;

  std::optional<Format> format;
  for (std::size_t at = kRiffHeaderBytes; at + kChunkHeaderBytes <= end;) {
    const std::string tag = bytes.tag(at);
    const std::size_t size = bytes.u32(at + 4);
    const std::size_t body = at + kChunkHeaderBytes;
    // Compares with the room left rather than adding `size` to `body`, so a huge claimed size
    // cannot overflow the check; the loop condition keeps `body` within `end`.
    if (size > end - body) return unparsable("truncated in chunk \"" + tag + "\"");
    // The first format chunk counts; a later one matches neither branch and is skipped.
    if (tag == "fmt " && !format) {
      format = TRY(read_format(bytes, body, size));
    } else if (tag == "data") {
      if (!format) return unparsable("data before the format chunk");
      // Rounds down: 7 bytes of stereo data with 4-byte frames give one frame, or two samples.
      const std::size_t frames = size / format->block_align;
      if (frames == 0) return unparsable("no samples");
      // Chunks start on even offsets, so the samples are whole words of the image; a word and
      // a signed 16-bit sample may alias each other.
      return Pcm{
          .rate = format->rate,
          .channels = format->channels,
          .samples = std::span(reinterpret_cast<const std::int16_t*>(image.data() + body / 2),
                               frames * format->channels)};
    }
    // A chunk of odd size is followed by one byte of padding.
    at = body + size + (size % 2);
  }
  return unparsable(format ? "no data chunk" : "no format chunk");
}

std::vector<std::uint8_t> build_ringtone_wav_bytes() {
  std::vector<std::uint8_t> out;
  out.reserve(kWavBytes);
  put_header(out);
  assert(out.size() == kWavHeaderBytes);
  for (std::size_t j = 0; j < kSampleCount; ++j) {
    // Computed from the index rather than by adding up steps, so rounding errors do not
    // accumulate; j = 12000 gives 0.5 s.
    const float t = static_cast<float>(j) / static_cast<float>(kSampleRate);
    put_u16(out, static_cast<std::uint16_t>(to_sample(mix_at(t))));
  }
  return out;
}

std::vector<std::uint16_t> wav_bytes_to_words(std::span<const std::uint8_t> bytes) {
  assert(bytes.size() % 2 == 0);
  std::vector<std::uint16_t> words(bytes.size() / 2);
  for (std::size_t k = 0; k < words.size(); ++k) {
    // The bytes 52 49 become 0x4952. Built by value, each word equals its sample in the host's own
    // order, which lets parse_wav view the words as samples.
    words[k] = static_cast<std::uint16_t>(bytes[2 * k] | (bytes[2 * k + 1] << 8));
  }
  return words;
}

std::vector<std::uint16_t> build_ringtone_wav() {
  return wav_bytes_to_words(build_ringtone_wav_bytes());
}

std::span<const std::uint16_t> ringtone_wav() {
  // Plain static storage, never destroyed: a player may still read it while the process exits.
  static std::array<std::uint16_t, kWavWords> image{};
  static std::once_flag built;
  // If the build throws, the flag stays unset and the next call tries again.
  std::call_once(built, [] {
    const auto words = build_ringtone_wav();
    assert(words.size() == image.size());
    std::copy(words.begin(), words.end(), image.begin());
  });
  return image;
}

}  // namespace tavlo::ringtone
