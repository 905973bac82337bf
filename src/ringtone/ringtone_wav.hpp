#pragma once

// The incoming-call ringtone, synthesised: a four-second phrase of four soft, decaying tones as a
// 16-bit mono PCM WAV image. Single-precision arithmetic throughout, so every build of the shell
// produces the same bytes. The parser reads such an image back into the samples a player plays.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "framework/result.hpp"
#include "ringtone/sound_player.hpp"

namespace tavlo::ringtone {

struct Note {
  float start;      // seconds
  float frequency;  // hertz
  float duration;   // seconds
  float amplitude;  // fraction of full scale
};

inline constexpr std::array<Note, 4> kRingtoneNotes{{
    {0.12f, 587.33f, 0.56f, 0.26f},
    {0.42f, 739.99f, 0.65f, 0.22f},
    {0.76f, 880.0f, 0.82f, 0.25f},
    {1.43f, 739.99f, 0.52f, 0.14f},
}};

inline constexpr std::uint32_t kSampleRate = 24000;
inline constexpr std::size_t kSampleCount = 96000;  // exactly four seconds
inline constexpr float kAttackSeconds = 0.018f;
inline constexpr float kReleaseSeconds = 0.16f;
inline constexpr float kDecayPerSecond = 1.8f;
inline constexpr float kFundamentalPartial = 0.74f;
inline constexpr float kSecondHarmonicPartial = 0.2f;
inline constexpr float kTwoPi = 6.2831855f;
inline constexpr float kOutputClamp = 0.85f;
inline constexpr float kSampleScale = 32767.0f;
inline constexpr float kSampleMin = -32768.0f;
inline constexpr float kSampleMax = 32767.0f;

inline constexpr std::size_t kWavHeaderBytes = 44;
inline constexpr std::size_t kWavDataBytes = kSampleCount * 2;
inline constexpr std::size_t kWavBytes = kWavHeaderBytes + kWavDataBytes;  // 192,044
inline constexpr std::size_t kWavWords = kWavBytes / 2;                    // 96,022

// The whole image, header and samples, as bytes.
[[nodiscard]] std::vector<std::uint8_t> build_ringtone_wav_bytes();

// Byte 2k is the low byte of word k; the image length must be even.
[[nodiscard]] std::vector<std::uint16_t> wav_bytes_to_words(std::span<const std::uint8_t> bytes);

// The image as 16-bit words, built afresh on each call.
[[nodiscard]] std::vector<std::uint16_t> build_ringtone_wav();

// The process's one image: built at the first use (concurrent first uses wait for the one
// construction) and kept for the life of the process.
[[nodiscard]] std::span<const std::uint16_t> ringtone_wav();

// How the failure text of an image that parse_wav refuses begins.
inline constexpr std::string_view kUnparsableImageText = "a WAV image that cannot be parsed";

// Reads a 16-bit PCM WAV image, held as words like the process image, into its format and
// samples; the samples point into `image`. Chunks other than the format and the data are
// skipped; a data chunk that ends in part of a frame is cut to whole frames.
[[nodiscard]] Result<Pcm> parse_wav(std::span<const std::uint16_t> image);

}  // namespace tavlo::ringtone
