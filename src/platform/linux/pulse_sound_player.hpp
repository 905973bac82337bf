#pragma once

// The sound player on PulseAudio's simple API: the samples written in a loop on a playback thread
// until stopped. A start fails, and says why, when no sound server is reachable or the format is
// one the server cannot play.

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

  [[nodiscard]] Result<void> play_looping(const ringtone::Pcm& sound) override;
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
