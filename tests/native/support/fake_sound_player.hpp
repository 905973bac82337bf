#pragma once

// An in-memory SoundPlayer that records what it was asked to play, and can refuse.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

#include "ringtone/sound_player.hpp"

namespace tavlo::testing {

class FakeSoundPlayer final : public ringtone::SoundPlayer {
 public:
  Result<void> play_looping(const ringtone::Pcm& sound) override {
    ++plays;
    {
      std::lock_guard lock(mutex_);
      if (!refusal_.empty()) return fail(refusal_);
    }
    last_rate = sound.rate;
    last_channels = sound.channels;
    last_samples = sound.samples.size();
    sounding = true;
    return {};
  }
  void stop() override {
    ++stops;
    sounding = false;
  }

  // Starts fail with `text` until it is set back to empty.
  void refuse_with(std::string text) {
    std::lock_guard lock(mutex_);
    refusal_ = std::move(text);
  }

  std::atomic<bool> sounding{false};
  std::atomic<int> plays{0};
  std::atomic<int> stops{0};
  std::atomic<std::uint32_t> last_rate{0};
  std::atomic<std::uint16_t> last_channels{0};
  std::atomic<std::size_t> last_samples{0};

 private:
  std::mutex mutex_;
  std::string refusal_;
};

}  // namespace tavlo::testing
