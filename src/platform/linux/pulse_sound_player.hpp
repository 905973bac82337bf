#pragma once

// The sound player on PulseAudio's simple API: the WAV image's samples written in a loop on a
// playback thread until stopped. Starting fails when no sound server is reachable.

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ringtone/sound_player.hpp"

namespace tavlo::platform {

class PulseSoundPlayer final : public ringtone::SoundPlayer {
 public:
  explicit PulseSoundPlayer(std::string application_name);
  PulseSoundPlayer(const PulseSoundPlayer&) = delete;
  PulseSoundPlayer& operator=(const PulseSoundPlayer&) = delete;
  ~PulseSoundPlayer() override;

  [[nodiscard]] bool play_looping(std::span<const std::uint16_t> wav) override;
  void stop() override;

 private:
  struct Playback;

  // Tells the current playback to stop without waiting for it; joins those already finished.
  void retire_current_locked();
  void reap_locked();

  std::string application_name_;
  std::mutex mutex_;  // serialises start and stop
  std::unique_ptr<Playback> current_;
  // Told to stop; each ends once its write in progress returns. Joined when done, at the latest
  // in the destructor.
  std::vector<std::unique_ptr<Playback>> retired_;
};

}  // namespace tavlo::platform
