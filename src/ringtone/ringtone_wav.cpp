#include "ringtone/ringtone_wav.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <mutex>
#include <string_view>

namespace tavlo::ringtone {

namespace {

constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint16_t kChannels = 1;
constexpr std::uint16_t kBitsPerSample = 16;
constexpr std::uint16_t kBlockAlign = kChannels * kBitsPerSample / 8;
constexpr std::uint32_t kFormatChunkBytes = 16;

void put_tag(std::vector<std::uint8_t>& out, std::string_view tag) {
  out.insert(out.end(), tag.begin(), tag.end());
}

void put_u16(std::vector<std::uint8_t>& out, std::uint16_t value) {
  out.push_back(static_cast<std::uint8_t>(value & 0xFF));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void put_u32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  put_u16(out, static_cast<std::uint16_t>(value & 0xFFFF));
  put_u16(out, static_cast<std::uint16_t>(value >> 16));
}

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
    if (!(c >= 0.0f && c < note.duration)) continue;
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
  s = std::min(std::max(s, kSampleMin), kSampleMax);
  return static_cast<std::int16_t>(s);  // truncates toward zero
}

}  // namespace

std::vector<std::uint8_t> build_ringtone_wav_bytes() {
  std::vector<std::uint8_t> out;
  out.reserve(kWavBytes);
  put_header(out);
  assert(out.size() == kWavHeaderBytes);
  for (std::size_t j = 0; j < kSampleCount; ++j) {
    const float t = static_cast<float>(j) / static_cast<float>(kSampleRate);
    put_u16(out, static_cast<std::uint16_t>(to_sample(mix_at(t))));
  }
  return out;
}

std::vector<std::uint16_t> wav_bytes_to_words(std::span<const std::uint8_t> bytes) {
  assert(bytes.size() % 2 == 0);
  std::vector<std::uint16_t> words(bytes.size() / 2);
  for (std::size_t k = 0; k < words.size(); ++k) {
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
  std::call_once(built, [] {
    const auto words = build_ringtone_wav();
    assert(words.size() == image.size());
    std::copy(words.begin(), words.end(), image.begin());
  });
  return image;
}

}  // namespace tavlo::ringtone
