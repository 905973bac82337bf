// The window-event listener: closing main only hides it while a tray icon is shown (and quits
// when none is), and the one-to-one call window's ringtone stops when that window goes away.

#include "lib/window_events.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>

#include "lib/tray.hpp"
#include "support/fake_app.hpp"

namespace tavlo {
namespace {

using framework::WindowEvent;
using framework::WindowEventKind;
using ::testing::ElementsAre;
using testing::FakeApp;
using testing::FakeAppOptions;
using ::testing::IsEmpty;
using testing::make_fake_app;

// Runs the real listener inside a fake app that has a tray and three open windows. stops_ counts
// runs of the callback handed to the listener, so a test sees a ringtone stop as a number and
// needs no sound.
class WindowEventsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fake_ = make_fake_app(FakeAppOptions::listener(window_event_listener([this] { ++stops_; })));
    ASSERT_TRUE(setup_tray(*fake_.app).ok());
    tray_ = fake_.platform->trays.at(0);
    // Opening a window leaves its own entries in calls. They are cleared here so that the exact
    // lists in the tests hold what the listener caused and nothing from the setup.
    for (const auto* label : {"main", "person-call", "group-call"}) {
      fake_.open(label);
      fake_.window(label)->calls.clear();
    }
  }

  // Hands the event straight to the handler the app gave the platform, without going through the
  // window's close(). That is why the lists after send() hold no "close", while the tests that
  // call close() do see one.
  void send(const char* label, WindowEventKind kind) {
    bool prevented = false;
    // CloseRequested is the one kind that carries a way to prevent it. The others get an empty
    // std::function, and calling that throws, so a listener that tried to prevent them would fail
    // the test.
    const WindowEvent event{kind, kind == WindowEventKind::CloseRequested
                                      ? std::function<void()>([&prevented] { prevented = true; })
                                      : std::function<void()>()};
    fake_.platform->setup.on_window_event(*fake_.window(label), event);
    // Overwritten by each send(), so it tells of the latest event alone.
    last_prevented_ = prevented;
  }

  FakeApp fake_;
  testing::FakeTray* tray_ = nullptr;
  int stops_ = 0;
  bool last_prevented_ = false;
};

TEST_F(WindowEventsTest, ClosingMainIsPreventedAndHidesIt) {
  ASSERT_TRUE(fake_.window("main")->close().ok());
  EXPECT_FALSE(fake_.window("main")->destroyed);
  EXPECT_FALSE(fake_.window("main")->state.visible);
  EXPECT_THAT(fake_.window("main")->calls, ElementsAre("close", "hide"));
  EXPECT_EQ(stops_, 0);
}

// With no notification-area host (many desktops have none), closing main hid it with no icon to
// bring it back: the program ran on out of reach. It quits instead, as the tray's "Chiqish" does,
// and follows a host that appears or goes away later.
TEST_F(WindowEventsTest, ClosingMainQuitsWhileNoHostShowsTheTrayIcon) {
  struct Step {
    const char* what;
    bool host;
    bool quit;
  };
  const Step steps[] = {
      {"a host shows the icon", true, false},
      {"the host went away", false, true},
      {"a host appeared again", true, false},
  };
  int quits = 0;
  // The same app goes through all three steps, so the expected quit count runs 0, 1, 1. The exit
  // code stays 0 in the third step although that step hides the window again.
  for (const auto& [what, host, quit] : steps) {
    tray_->host = host;
    fake_.window("main")->calls.clear();
    send("main", WindowEventKind::CloseRequested);
    if (quit) ++quits;
    // The close is prevented in the quitting step too: quitting goes through the app, not through
    // the loss of this window.
    EXPECT_TRUE(last_prevented_) << what;
    EXPECT_EQ(fake_.platform->quits, quits) << what;
    EXPECT_EQ(fake_.app->exit_code(), quits > 0 ? std::optional(0) : std::nullopt) << what;
    if (quit) {
      EXPECT_THAT(fake_.window("main")->calls, IsEmpty()) << what;
    } else {
      EXPECT_THAT(fake_.window("main")->calls, ElementsAre("hide")) << what;
    }
  }
}

// No setup_tray() here, so there is no tray to ask at all, unlike the test above where one exists
// without a host.
TEST(WindowEvents, ClosingMainQuitsWithoutATray) {
  auto fake = make_fake_app(FakeAppOptions::listener(window_event_listener({})));
  fake.open("main")->calls.clear();
  ASSERT_TRUE(fake.window("main")->close().ok());
  EXPECT_THAT(fake.window("main")->calls, ElementsAre("close"));
  EXPECT_EQ(fake.app->exit_code(), 0);
}

TEST_F(WindowEventsTest, MainStaysOpenWhenHidingFails) {
  // The fake still records an operation that it makes fail, so "hide" in the list shows the
  // attempt. The close has to stay prevented even so, or main would be destroyed.
  fake_.window("main")->fail_operations = true;
  send("main", WindowEventKind::CloseRequested);
  EXPECT_TRUE(last_prevented_);
  EXPECT_THAT(fake_.window("main")->calls, ElementsAre("hide"));
}

TEST_F(WindowEventsTest, ClosingOrLosingThePersonCallWindowStopsTheRingtone) {
  ASSERT_TRUE(fake_.window("person-call")->close().ok());
  EXPECT_TRUE(fake_.window("person-call")->destroyed);
  EXPECT_EQ(stops_, 1);

  // The fake still returns the window after close() has destroyed it, so a second event can be
  // sent by hand. The listener keeps no memory of having stopped: the count goes from 1 to 2.
  send("person-call", WindowEventKind::Destroyed);
  EXPECT_EQ(stops_, 2);
}

TEST_F(WindowEventsTest, OtherEventsAndWindowsAreLeftAlone) {
  struct Case {
    const char* label;
    WindowEventKind kind;
  };
  const Case cases[] = {
      {"group-call", WindowEventKind::CloseRequested},
      {"group-call", WindowEventKind::Destroyed},
      {"main", WindowEventKind::Focused},
      {"main", WindowEventKind::Unfocused},
      {"main", WindowEventKind::Moved},
      {"main", WindowEventKind::Resized},
      {"person-call", WindowEventKind::Focused},
      {"person-call", WindowEventKind::Resized},
      {"person-call", WindowEventKind::Moved},
  };
  // The windows are shared by all the cases, so one check of the calls and of stops_ after the
  // loop covers the lot.
  for (const auto& c : cases) {
    send(c.label, c.kind);
    EXPECT_FALSE(last_prevented_) << c.label;
  }
  EXPECT_EQ(stops_, 0);
  for (const auto* label : {"main", "person-call", "group-call"}) {
    EXPECT_THAT(fake_.window(label)->calls, IsEmpty()) << label;
  }
}

}  // namespace
}  // namespace tavlo
