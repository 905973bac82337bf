// One running process: the hand-off data, the guard's lock states, and what the running process
// does when a second start hands over.

#include "framework/single_instance.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "lib/second_instance.hpp"
#include "support/fake_app.hpp"
#include "support/process.hpp"

namespace tavlo {
namespace {

using framework::SecondStart;
using ::testing::ElementsAre;
using ::testing::ExitedWithCode;
using testing::FakeApp;
using testing::FakeAppOptions;
using ::testing::IsEmpty;
using testing::make_fake_app;

using namespace std::string_literals;

// The first expectation pins the exact bytes, the second that decoding them gives the same start
// back. That round trip holds only while no argument contains a bar.
TEST(HandOffData, IsCwdBarArgumentsJoinedByBarAndANul) {
  const SecondStart start{"/home/dilnoza/Hujjatlar", {"/usr/bin/tavlo", "--hidden", "ёзув ✓"}};
  const auto data = framework::encode_hand_off(start);
  // The `s` suffix takes the literal's whole length, so the closing NUL is part of the expected
  // string; compared as a plain C string, the text would stop before it and a lost terminator
  // would go unnoticed.
  EXPECT_EQ(data, "/home/dilnoza/Hujjatlar|/usr/bin/tavlo|--hidden|ёзув ✓\0"s);
  EXPECT_EQ(framework::decode_hand_off(data), start);
}

TEST(HandOffData, DecodesEdgeCases) {
  struct Case {
    std::string data;
    SecondStart expected;
  };
  // The first field is the working directory and each later bar opens one more argument, so a bar
  // right before the NUL yields an empty last argument. The NUL may be absent, data without a bar
  // is a directory with no arguments, and empty data gives an empty directory.
  const Case cases[] = {
      // The format has no escape: a bar inside an argument splits it.
      {"/tmp|/usr/bin/tavlo|a|b\0"s, {"/tmp", {"/usr/bin/tavlo", "a", "b"}}},
      {"/tmp|/usr/bin/tavlo|\0"s, {"/tmp", {"/usr/bin/tavlo", ""}}},
      {"/tmp|/usr/bin/tavlo"s, {"/tmp", {"/usr/bin/tavlo"}}},
      {"/tmp\0"s, {"/tmp", {}}},
      {""s, {"", {}}},
  };
  for (const auto& c : cases) EXPECT_EQ(framework::decode_hand_off(c.data), c.expected) << c.data;
}

// One call of the plugin's callback, with the thread it ran on, so a test can tell the event
// loop's thread from the listener's.
struct Handed {
  std::vector<std::string> args;
  std::string cwd;
  std::thread::id thread;
};

using namespace std::chrono_literals;

// The callback keeps a reference to `handed`, so the vector must outlive the app; the tests
// declare it first for that reason. Lock states have to come in through `tweak`, because the
// plugin has already taken or failed to take the lock when this returns. An empty `tweak` is
// allowed.
FakeApp guarded_app(std::vector<Handed>& handed,
                    std::function<void(testing::FakePlatform&)> tweak) {
  FakeAppOptions options;
  options.plugins.push_back(std::make_unique<framework::SingleInstancePlugin>(
      [&handed](framework::App&, const std::vector<std::string>& args, const std::string& cwd) {
        handed.push_back({args, cwd, std::this_thread::get_id()});
      }));
  options.tweak = std::move(tweak);
  return make_fake_app(std::move(options));
}

TEST(SingleInstance, FirstProcessHoldsTheLockAndTakesHandOffsOnTheEventLoop) {
  std::vector<Handed> handed;
  auto fake = guarded_app(handed, {});
  ASSERT_NE(fake.app, nullptr);
  auto& world = fake.platform->lock_world;
  EXPECT_EQ(world.acquired_name, "uz.tavlo.desktop-sim");
  ASSERT_TRUE(world.listening_on.has_value());
  EXPECT_EQ(world.listening_on->class_name, "uz.tavlo.desktop-sic");
  EXPECT_EQ(world.listening_on->title, "uz.tavlo.desktop-siw");
  EXPECT_TRUE(fake.app->plugin<framework::SingleInstancePlugin>()->is_first_instance());

  // The listener's thread waits while the event loop (this thread) handles the hand-off.
  fake.platform->queue_posts = true;
  // Of the two messages only the one with id 1542 is a hand-off; 1543 must be dropped although its
  // data is well formed.
  std::thread listener([&] {
    world.receiver(1542, "/srv|/usr/bin/tavlo|x\0"s);
    world.receiver(1543, "/srv|/usr/bin/tavlo\0"s);
  });
  // Polled, because the listener may not have posted yet. The posted work has to run here before
  // the join: the listener waits for it, so joining first would block both threads.
  ASSERT_TRUE(testing::eventually([&] { return fake.platform->run_posted() > 0; }, 5s));
  listener.join();
  // After the join both messages have been delivered, so an empty queue shows that 1543 left
  // nothing behind to run.
  EXPECT_EQ(fake.platform->run_posted(), 0);
  ASSERT_EQ(handed.size(), 1U);
  EXPECT_EQ(handed[0].cwd, "/srv");
  EXPECT_THAT(handed[0].args, ElementsAre("/usr/bin/tavlo", "x"));
  EXPECT_EQ(handed[0].thread, std::this_thread::get_id());
}

TEST(SingleInstance, ListenerWaitingForTheEventLoopIsReleasedWhenTheAppEnds) {
  std::vector<Handed> handed;
  auto fake = guarded_app(handed, {});
  fake.platform->queue_posts = true;
  // A copy, so the listener thread calls its own callable and does not reach into `lock_world`
  // while this thread destroys the app.
  auto receiver = fake.platform->lock_world.receiver;
  std::thread listener([receiver] { receiver(1542, "/srv|/usr/bin/tavlo\0"s); });
  // Posted, but never run: the application goes away first.
  ASSERT_TRUE(testing::eventually([&] { return fake.platform->posted_count() > 0; }, 5s));
  const auto started = std::chrono::steady_clock::now();
  // Ending the app has to release the listener by itself, since nothing runs the queue any more.
  // The reset therefore comes before the join, and the time measured covers both.
  fake.app.reset();
  listener.join();
  EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
  // The pending hand-off is discarded, not run late during teardown.
  EXPECT_THAT(handed, IsEmpty());
}

TEST(SingleInstance, LockHeldButNoEndpointGoesOnAsAnOrdinaryInstanceWithoutLockOrEndpoint) {
  std::vector<Handed> handed;
  // The lock stays held and no endpoint ever appears, so neither handing over nor becoming the
  // first instance can succeed.
  auto fake = guarded_app(handed, [](auto& platform) {
    platform.lock_world.held_elsewhere = true;
    platform.lock_world.endpoint_elsewhere = false;
    platform.arguments = {"/opt/tavlo/tavlo", "a|b"};
  });
  ASSERT_NE(fake.app, nullptr);
  const auto& world = fake.platform->lock_world;
  // Asked again through the grace period, in case the holder was only about to listen.
  ASSERT_GE(world.sent.size(), 2U);
  const auto& [title, data_id, data] = world.sent.back();
  EXPECT_EQ(title, "uz.tavlo.desktop-siw");
  EXPECT_EQ(data_id, 1542U);
  // The argument "a|b" went out unescaped, so it comes back as the two arguments "a" and "b".
  EXPECT_EQ(framework::decode_hand_off(data).args,
            (std::vector<std::string>{"/opt/tavlo/tavlo", "a", "b"}));
  EXPECT_FALSE(world.listening_on.has_value());
  // Going on as an ordinary instance gives the lock up exactly once; a process that becomes the
  // first leaves this count at 0.
  EXPECT_EQ(world.released, 1);
  EXPECT_FALSE(fake.app->plugin<framework::SingleInstancePlugin>()->is_first_instance());
}

// Being the first instance depends on the lock alone. A failed listen must not release it, or a
// later start could take it and count as first too.
TEST(SingleInstance, FirstProcessWithoutAnEndpointStillKeepsTheLock) {
  std::vector<Handed> handed;
  auto fake = guarded_app(handed, [](auto& p) { p.lock_world.listen_failure = "path too long"; });
  ASSERT_NE(fake.app, nullptr);
  EXPECT_EQ(fake.platform->lock_world.released, 0);
  EXPECT_TRUE(fake.app->plugin<framework::SingleInstancePlugin>()->is_first_instance());
}

TEST(SingleInstance, LockThatCannotBeTakenLeavesAnOrdinaryInstance) {
  std::vector<Handed> handed;
  auto fake = guarded_app(handed, [](auto& p) { p.lock_world.acquire_failure = "read-only"; });
  ASSERT_NE(fake.app, nullptr);
  // A failure to take the lock is not the same as finding it held: there is no known holder, so no
  // hand-over is attempted.
  EXPECT_THAT(fake.platform->lock_world.sent, IsEmpty());
  EXPECT_FALSE(fake.app->plugin<framework::SingleInstancePlugin>()->is_first_instance());
}

TEST(SingleInstanceDeathTest, SecondStartWaitsForAHolderThatIsAboutToListen) {
  // In this style the child runs the test program afresh up to the death statement instead of
  // continuing from a bare fork, which is unreliable once other threads exist.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        std::vector<Handed> handed;
        auto fake = guarded_app(handed, [](auto& p) {
          p.lock_world.held_elsewhere = true;
          // The early sends find no endpoint, so the hand-over succeeds only if the second start
          // keeps trying.
          p.lock_world.sends_before_endpoint = 3;
        });
        std::exit(fake.app == nullptr ? 4 : 3);
      },
      ExitedWithCode(0), "^$");
}

// With no endpoint at any time, the only way to become first is to ask for the lock again during
// the wait, so the retries must cover the lock as well as the hand-over.
TEST(SingleInstance, SecondStartWhoseHolderEndsMeanwhileBecomesTheFirst) {
  std::vector<Handed> handed;
  auto fake = guarded_app(handed, [](auto& platform) {
    platform.lock_world.held_elsewhere = true;
    platform.lock_world.endpoint_elsewhere = false;
    platform.lock_world.acquires_before_free = 2;
  });
  ASSERT_NE(fake.app, nullptr);
  EXPECT_TRUE(fake.platform->lock_world.listening_on.has_value());
  EXPECT_EQ(fake.platform->lock_world.released, 0);
  EXPECT_TRUE(fake.app->plugin<framework::SingleInstancePlugin>()->is_first_instance());
}

TEST(SingleInstanceDeathTest, SecondStartHandsOverAndEndsWithZeroBeforeAnyWindow) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The empty pattern also requires that the second start writes nothing to standard error.
  EXPECT_EXIT(
      {
        std::vector<Handed> handed;
        auto fake = guarded_app(handed, [](auto& p) { p.lock_world.held_elsewhere = true; });
        // Reached only if the second start went on.
        std::exit(fake.app == nullptr ? 4 : 3);
      },
      ExitedWithCode(0), "^$");
}

// A lock file or endpoint another user planted made the victim's starts end with no window; a
// failure to listen went unsaid. Each now leaves a running program and one line saying why.
TEST(SingleInstanceDeathTest,
     ALockOrEndpointThatCannotBeTrustedLeavesAnOrdinaryInstanceThatSaysWhy) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Case {
    const char* name;
    std::function<void(testing::FakePlatform&)> tweak;
    bool first_instance;
    // A regular expression for the child's standard error, hence the escaped parentheses. The
    // anchors at both ends make the one line the whole output.
    const char* said;
  };
  const Case cases[] = {
      {"foreign lock file",
       [](auto& p) {
         p.lock_world.acquire_failure =
             "/run/user/1000/uz.tavlo.desktop-sim belongs to another user (uid 1001)";
       },
       false,
       "^cannot use the single-instance lock, starting as an ordinary instance: "
       "/run/user/1000/uz.tavlo.desktop-sim belongs to another user \\(uid 1001\\)\n$"},
      {"foreign endpoint",
       [](auto& p) {
         // Here the lock is held and the send itself is refused, which is reported, unlike an
         // endpoint that is merely absent.
         p.lock_world.held_elsewhere = true;
         p.lock_world.send_failure = "the process listening on /x belongs to another user";
       },
       false,
       "^cannot hand over to the running instance, starting as an ordinary instance: the process "
       "listening on /x belongs to another user\n$"},
      {"listen failure", [](auto& p) { p.lock_world.listen_failure = "/x is not a directory"; },
       true, "^later starts cannot hand over to this instance: /x is not a directory\n$"},
  };
  // Each case runs in its own child. It exits with 7 when the app exists and its first-instance
  // state is as expected, otherwise with 3. Success is not 0, because 0 is how a start that handed
  // over ends.
  for (const auto& c : cases) {
    EXPECT_EXIT(
        {
          std::vector<Handed> handed;
          auto fake = guarded_app(handed, c.tweak);
          const bool first =
              fake.app != nullptr &&
              fake.app->plugin<framework::SingleInstancePlugin>()->is_first_instance();
          std::exit(fake.app != nullptr && first == c.first_instance ? 7 : 3);
        },
        ExitedWithCode(7), c.said)
        << c.name;
  }
}

TEST(SecondInstance, BringsAnExistingMainToTheFront) {
  auto fake = make_fake_app();
  fake.open("main");
  auto* main = fake.window("main");
  ASSERT_TRUE(main->hide().ok());
  // Drops the recorded hide, so the list below holds only what the second start caused, in order.
  main->calls.clear();
  handle_second_instance(*fake.app, {"/usr/bin/tavlo"}, "/tmp");
  EXPECT_THAT(main->calls, ElementsAre("show", "unminimize", "set_focus"));
  EXPECT_TRUE(main->state.visible);
}

TEST(SecondInstance, CreatesAFreshMainWithDefaultsWhenItWasLost) {
  auto fake = make_fake_app();
  // Another window is open, so the app is running but has no "main" to bring forward.
  fake.open("group-call");
  handle_second_instance(*fake.app, {}, "");
  auto* main = fake.window("main");
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(main->url, "tavlo://localhost/index.html");
  EXPECT_EQ(main->config.title, "Tavlo");
  // The fresh window is compared with a default-constructed configuration: only its page and title
  // are set, and no minimum size is carried over.
  const framework::WindowConfig defaults;
  EXPECT_EQ(main->config.inner_size, defaults.inner_size);
  EXPECT_EQ(main->config.decorations, defaults.decorations);
  EXPECT_FALSE(main->config.min_inner_size.has_value());
  EXPECT_TRUE(main->state.visible);
}

TEST(SecondInstance, FailureToCreateMainIsIgnored) {
  auto fake =
      make_fake_app(FakeAppOptions::platform([](auto& p) { p.create_failure = "no display"; }));
  // The call has to return normally although the platform refuses to create the window.
  handle_second_instance(*fake.app, {}, "");
  EXPECT_EQ(fake.window("main"), nullptr);
}

}  // namespace
}  // namespace tavlo
