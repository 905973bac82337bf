// The PulseAudio player against an unreachable sound server: starting must fail so the ringtone
// reports its failure text and the web client plays its own tone.

#include "platform/linux/pulse_sound_player.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>

#include "ringtone/ringtone.hpp"
#include "ringtone/ringtone_wav.hpp"

namespace tavlo::platform {
namespace {

TEST(PulseSoundPlayerDeathTest, NoSoundServerFailsTheStartWithTheRingtoneText) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        ::setenv("PULSE_SERVER", "unix:/nonexistent/tavlo-test-pulse", 1);
        ringtone::Ringtone ringtone(std::make_shared<PulseSoundPlayer>("Tavlo test"));
        auto started = ringtone.set_incoming_ringtone(true);
        std::fprintf(stderr, "%s\n", started.ok() ? "started" : started.error().c_str());
        std::_Exit(!started.ok() && !ringtone.playing() && ringtone.generation() == 0 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "^Windows could not play the incoming-call ringtone");
}

// Runs only where a sound server is reachable (PULSE_SERVER or the user's own).
TEST(PulseSoundPlayer, LoopsUntilStoppedAndStopsWithoutWaitingForTheServer) {
  using namespace std::chrono;
  PulseSoundPlayer player("Tavlo test");
  if (!player.play_looping(ringtone::ringtone_wav())) GTEST_SKIP() << "no sound server reachable";
  std::this_thread::sleep_for(300ms);
  const auto before = steady_clock::now();
  player.stop();
  EXPECT_LT(steady_clock::now() - before, 100ms);
  // A second ring right after the stop plays again.
  ASSERT_TRUE(player.play_looping(ringtone::ringtone_wav()));
  player.stop();
}

TEST(PulseSoundPlayer, StopWithoutAStartIsHarmless) {
  PulseSoundPlayer player("Tavlo test");
  player.stop();
  player.stop();
}

}  // namespace
}  // namespace tavlo::platform
