#pragma once

// An in-memory SoundPlayer that records what it was asked to play, and can refuse.

#include <atomic>
#include <cstddef>

#include "ringtone/sound_player.hpp"

namespace tavlo::test_support {

class FakeSoundPlayer final : public ringtone::SoundPlayer {
 public:
  bool play_looping(std::span<const std::uint16_t> wav) override {
    ++plays;
    if (refuse) return false;
    last_words = wav.size();
    sounding = true;
    return true;
  }
  void stop() override {
    ++stops;
    sounding = false;
  }

  std::atomic<bool> refuse{false};
  std::atomic<bool> sounding{false};
  std::atomic<int> plays{0};
  std::atomic<int> stops{0};
  std::atomic<std::size_t> last_words{0};
};

}  // namespace tavlo::test_support
