#pragma once

// The port to the platform's sound output, as the ringtone needs it: PCM samples looped in the
// background, and a stop. Reading the WAV image into samples is the ringtone's own job, so a
// back-end only plays.

#include <cstdint>
#include <span>
#include <string_view>

#include "framework/result.hpp"

namespace tavlo::ringtone {

// Interleaved signed 16-bit samples in the host's byte order.
struct Pcm {
  std::uint32_t rate = 0;  // frames per second
  std::uint16_t channels = 0;
  std::span<const std::int16_t> samples;
};

// How a start's failure text begins, so a caller can tell why the sound stays silent.
inline constexpr std::string_view kNoSoundServerText = "no sound server";
inline constexpr std::string_view kUnplayableSoundText = "a sound the player cannot play";

class SoundPlayer {
 public:
  virtual ~SoundPlayer() = default;

  // Starts looping `sound` without waiting for it, replacing any sound the player is playing.
  // The samples stay valid for the life of the process. Fails with a text that starts with
  // kNoSoundServerText when the system has no sound output to play on, or with
  // kUnplayableSoundText when it cannot play this format.
  [[nodiscard]] virtual Result<void> play_looping(const Pcm& sound) = 0;
  // Stops the sound; harmless when nothing plays.
  virtual void stop() = 0;
};

}  // namespace tavlo::ringtone
