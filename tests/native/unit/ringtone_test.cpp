// The ringtone's switch: one ring at a time, looped until it is stopped or its auto-stop ends it
// seventy seconds after its start, and the races between the two.
#include "ringtone/ringtone.hpp"

#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

#include "ringtone/ringtone_wav.hpp"
#include "support/fake_sound_player.hpp"
#include "support/manual_auto_stop.hpp"

namespace tavlo::ringtone {
namespace {

using namespace std::chrono_literals;
using testing::FakeSoundPlayer;
using testing::ManualAutoStop;

// Joins a Ringtone to a fake player and a hand-driven clock, so seventy seconds pass through
// advance() instead of real waiting. The member order matters: ringtone is built from player and
// auto_stop, so both must be declared before it.
class RingtoneSwitch : public ::testing::Test {
 protected:
  // A destructor's body runs before the members are destroyed, so finish() is called while
  // ringtone and player still exist.
  ~RingtoneSwitch() override { auto_stop.finish(); }

  std::shared_ptr<FakeSoundPlayer> player = std::make_shared<FakeSoundPlayer>();
  ManualAutoStop auto_stop;
  Ringtone ringtone{player, auto_stop.host()};
};

TEST_F(RingtoneSwitch, StartLoopsTheWholeImageAndArmsOneAutoStop) {
  ASSERT_TRUE(ringtone.set_incoming_ringtone(true).ok());
  EXPECT_TRUE(ringtone.playing());
  EXPECT_EQ(ringtone.generation(), 1u);
  EXPECT_EQ(player->plays, 1);
  EXPECT_EQ(player->last_rate, kSampleRate);
  EXPECT_EQ(player->last_channels, 1);
  EXPECT_EQ(player->last_samples, kSampleCount);
  auto_stop.settle();
  EXPECT_EQ(auto_stop.threads_started(), 1);
}

// Stops one millisecond short of the delay to show that the ring is still on, then crosses it. The
// auto-stop raises the generation just as the start did, so it goes from 1 to 2.
TEST_F(RingtoneSwitch, AutoStopEndsTheRingSeventySecondsAfterItsStart) {
  ASSERT_TRUE(ringtone.set_incoming_ringtone(true).ok());
  auto_stop.advance(kAutoStopDelay - 1ms);
  EXPECT_TRUE(player->sounding);
  EXPECT_TRUE(ringtone.playing());
  auto_stop.advance(1ms);
  EXPECT_FALSE(player->sounding);
  EXPECT_FALSE(ringtone.playing());
  EXPECT_EQ(ringtone.generation(), 2u);
}

// The second start succeeds but changes nothing. Had it restarted the countdown, the ring would
// last until 110 s; instead it ends at 40 + 30 = 70 s, with a single thread started.
TEST_F(RingtoneSwitch, SecondStartPlaysNothingAndKeepsTheFirstCountdown) {
  ASSERT_TRUE(ringtone.set_incoming_ringtone(true).ok());
  auto_stop.advance(40s);
  ASSERT_TRUE(ringtone.set_incoming_ringtone(true).ok());
  EXPECT_EQ(player->plays, 1);
  EXPECT_EQ(ringtone.generation(), 1u);
  auto_stop.advance(30s);  // 70 s after the first start
  EXPECT_FALSE(player->sounding);
  EXPECT_FALSE(ringtone.playing());
  EXPECT_EQ(auto_stop.threads_started(), 1);
}

// Start, stop and start take the generation to 1, 2 and 3. The first auto-stop wakes at 30 + 40 =
// 70 s, when the second ring is 40 s old, and must leave both the sound and the generation alone.
// The second ring ends at its own 40 + 29 + 1 = 70 s, which makes the generation 4.
TEST_F(RingtoneSwitch, StaleAutoStopLeavesALaterRingAlone) {
  ASSERT_TRUE(ringtone.set_incoming_ringtone(true).ok());
  auto_stop.advance(30s);
  ASSERT_TRUE(ringtone.set_incoming_ringtone(false).ok());
  ASSERT_TRUE(ringtone.set_incoming_ringtone(true).ok());
  EXPECT_EQ(ringtone.generation(), 3u);

  auto_stop.advance(40s);  // the first ring's auto-stop wakes
  EXPECT_TRUE(player->sounding);
  EXPECT_TRUE(ringtone.playing());
  EXPECT_EQ(ringtone.generation(), 3u);
  auto_stop.advance(29s);
  EXPECT_TRUE(player->sounding);
  auto_stop.advance(1s);  // 70 s after the second start
  EXPECT_FALSE(player->sounding);
  EXPECT_FALSE(ringtone.playing());
  EXPECT_EQ(ringtone.generation(), 4u);
}

// The caller gets a fixed text, while the player's own reason is kept apart in
// last_start_failure(). No auto-stop thread may be started for a ring that never began.
TEST_F(RingtoneSwitch, RefusedStartLeavesItOffAndTheGenerationUnchanged) {
  player->refuse_with("no sound server: Connection refused");
  auto started = ringtone.set_incoming_ringtone(true);
  ASSERT_FALSE(started.ok());
  EXPECT_EQ(started.error(), "Windows could not play the incoming-call ringtone");
  EXPECT_EQ(ringtone.last_start_failure(), "no sound server: Connection refused");
  EXPECT_FALSE(ringtone.playing());
  EXPECT_EQ(ringtone.generation(), 0u);
  EXPECT_EQ(auto_stop.threads_started(), 0);

  player->refuse_with("");
  // A start that works clears the earlier reason, and it takes generation 1 because the refused
  // start used none up.
  ASSERT_TRUE(ringtone.set_incoming_ringtone(true).ok());
  EXPECT_EQ(ringtone.generation(), 1u);
  EXPECT_EQ(ringtone.last_start_failure(), "");
}

TEST(RingtoneStart, AnImageThatCannotBeParsedIsReportedAsSuchAndNeverReachesThePlayer) {
  auto player = std::make_shared<FakeSoundPlayer>();
  ManualAutoStop auto_stop;
  // The first 100 words keep the header, which still promises 192,000 bytes of samples, but just
  // 200 bytes are there. The vector is declared before the Ringtone because the image callback
  // returns a span into it.
  const std::vector<std::uint16_t> cut_off(ringtone_wav().begin(), ringtone_wav().begin() + 100);
  Ringtone ringtone(player, auto_stop.host(), [&] { return std::span(cut_off); });

  auto started = ringtone.set_incoming_ringtone(true);
  ASSERT_FALSE(started.ok());
  EXPECT_EQ(started.error(), kPlayFailedText);
  EXPECT_TRUE(ringtone.last_start_failure().starts_with(kUnparsableImageText))
      << ringtone.last_start_failure();
  EXPECT_EQ(player->plays, 0);
  EXPECT_FALSE(ringtone.playing());
}

// A stop with no ring on still reaches the player and still raises the generation, so two stops
// give 2 for both counts.
TEST_F(RingtoneSwitch, StopWhenNothingPlaysIsHarmless) {
  EXPECT_TRUE(ringtone.set_incoming_ringtone(false).ok());
  EXPECT_TRUE(ringtone.set_incoming_ringtone(false).ok());
  EXPECT_FALSE(ringtone.playing());
  EXPECT_EQ(ringtone.generation(), 2u);
  EXPECT_EQ(player->stops, 2);
}

TEST(RingtoneSwitchDeathTest, NoAutoStopThreadEndsTheProcess) {
  // In this style the child process runs the test binary afresh up to this statement instead of
  // continuing from a bare fork, which matters when other threads may exist in the parent.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        auto player = std::make_shared<FakeSoundPlayer>();
        AutoStopHost host = AutoStopHost::system();
        host.spawn_detached = [](std::function<void()>) { return false; };
        Ringtone ringtone(player, host);
        (void)ringtone.set_incoming_ringtone(true);
      },
      ::testing::ExitedWithCode(101), "failed to spawn thread");
}

// A player whose first stop waits for the test, so a stale auto-stop can be caught mid-stop.
class GatedPlayer final : public SoundPlayer {
 public:
  // Sets the flag without taking the mutex, so a start is not held back by a stop waiting at the
  // gate. If the Ringtone let one through, that stop would later overwrite the flag with false,
  // which is what the race test would notice.
  Result<void> play_looping(const Pcm&) override {
    sounding = true;
    return {};
  }
  void stop() override {
    std::unique_lock lock(mutex);
    if (gate_armed) {
      // The gate is disarmed before the wait because waiting gives up the mutex: another stop may
      // enter meanwhile and must pass straight through.
      gate_armed = false;
      in_stop = true;
      changed.notify_all();
      changed.wait(lock, [&] { return released; });
    }
    sounding = false;
  }

  std::mutex mutex;
  std::condition_variable changed;
  bool gate_armed = false;
  bool in_stop = false;
  bool released = false;
  // Atomic because play_looping() writes it and the test reads it without holding the mutex.
  std::atomic<bool> sounding{false};
};

// The sleep returns at once and spawning just stores the task, so the test decides when the
// auto-stop runs and on which thread. It holds that auto-stop inside the player's stop, starts a
// new ring, then opens the gate and checks that the new ring survived.
TEST(RingtoneRace, AutoStopCaughtMidStopNeverSilencesARingStartedMeanwhile) {
  auto player = std::make_shared<GatedPlayer>();
  std::vector<std::function<void()>> auto_stops;
  Ringtone ringtone(player, AutoStopHost{.sleep_for = [](std::chrono::milliseconds) {},
                                         .spawn_detached =
                                             [&](std::function<void()> task) {
                                               auto_stops.push_back(std::move(task));
                                               return true;
                                             }});
  ASSERT_TRUE(ringtone.set_incoming_ringtone(true).ok());
  ASSERT_EQ(auto_stops.size(), 1u);
  auto first_auto_stop = std::move(auto_stops.front());
  auto_stops.clear();
  // Armed before the stale thread exists, so this write needs no lock.
  player->gate_armed = true;

  std::thread stale(first_auto_stop);
  {
    // The restart must not begin until the auto-stop is inside stop(); otherwise the two might
    // never overlap.
    std::unique_lock lock(player->mutex);
    player->changed.wait(lock, [&] { return player->in_stop; });
  }
  // The web client starts a new ring while the old one's auto-stop is still stopping.
  auto restart =
      std::async(std::launch::async, [&] { return ringtone.set_incoming_ringtone(true); });
  // Gives the restart time to run into the unfinished stop. It does not guarantee the overlap, but
  // the results below are the same if the restart comes late.
  std::this_thread::sleep_for(50ms);
  {
    std::lock_guard lock(player->mutex);
    player->released = true;
    player->changed.notify_all();
  }
  stale.join();
  ASSERT_TRUE(restart.get().ok());

  EXPECT_TRUE(ringtone.playing());
  EXPECT_TRUE(player->sounding);
  // One for the first start, one for its auto-stop and one for the restart.
  EXPECT_EQ(ringtone.generation(), 3u);
}

}  // namespace
}  // namespace tavlo::ringtone
