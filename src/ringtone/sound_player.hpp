#pragma once

// The port to the platform's sound output, as the ringtone needs it: one in-memory WAV image
// looped in the background, and a stop.

#include <cstdint>
#include <span>

namespace tavlo::ringtone {

class SoundPlayer {
 public:
  virtual ~SoundPlayer() = default;

  // Starts looping the WAV image (16-bit little-endian words) without waiting for it, replacing
  // any sound the player is playing. False when the system cannot play it. The image stays valid
  // for the life of the process.
  [[nodiscard]] virtual bool play_looping(std::span<const std::uint16_t> wav) = 0;
  // Stops the sound; harmless when nothing plays.
  virtual void stop() = 0;
};

}  // namespace tavlo::ringtone
