// The tray icon: what the setup hook builds, and what its menu and icon events do.

#include "lib/tray.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

#include "support/fake_app.hpp"

namespace tavlo {
namespace {

using framework::MouseButton;
using framework::MouseButtonState;
using framework::TrayIconEvent;
using framework::TrayIconEventKind;
using ::testing::ElementsAre;
using testing::FakeApp;
using testing::FakeAppOptions;
using ::testing::IsEmpty;
using testing::make_fake_app;

FakeApp app_with_main_and_tray() {
  auto fake = make_fake_app();
  fake.open("main");
  EXPECT_TRUE(setup_tray(*fake.app).ok());
  // Forgets what opening the window and setting up the tray recorded, so tests see only the calls
  // their own events cause.
  fake.window("main")->calls.clear();
  return fake;
}

TEST(Tray, SetupBuildsTheIconWithItsTwoItemMenuOpeningOnRightClickOnly) {
  const std::array<std::uint8_t, 8> pixels{1, 2, 3, 4, 5, 6, 7, 8};
  framework::Context context;
  // Two pixels by one, at four bytes each, account for the 8 bytes.
  context.default_window_icon = {2, 1, pixels};
  const auto config = tray_config(context);
  EXPECT_EQ(config.id, "tavlo-main");
  EXPECT_EQ(config.tooltip, "Tavlo");
  EXPECT_EQ(config.menu_opens_on, framework::MenuOpensOn::RightClick);
  ASSERT_EQ(config.menu.size(), 2U);
  EXPECT_EQ(config.menu[0].id, "open");
  EXPECT_EQ(config.menu[0].text, "Tavloni ochish");
  EXPECT_EQ(config.menu[1].id, "quit");
  EXPECT_EQ(config.menu[1].text, "Chiqish");
  for (const auto& item : config.menu) {
    EXPECT_TRUE(item.enabled);
    EXPECT_THAT(item.accelerator, IsEmpty());
  }
  ASSERT_TRUE(config.icon.has_value());
  EXPECT_EQ(config.icon->width, 2U);
  // Compares addresses, not contents: the config refers to the context's pixels without copying
  // them, so they must outlive it.
  EXPECT_EQ(config.icon->rgba.data(), pixels.data());

  // Without a window icon the config has no icon at all, rather than an empty image.
  EXPECT_FALSE(tray_config(framework::Context{}).icon.has_value());

  // From here on the app itself runs the setup, which has to hand the platform exactly one tray.
  auto fake = make_fake_app();
  ASSERT_TRUE(setup_tray(*fake.app).ok());
  ASSERT_EQ(fake.platform->trays.size(), 1U);
  EXPECT_EQ(fake.platform->trays[0]->id(), "tavlo-main");
}

TEST(Tray, ConstructionFailureIsTheSetupHooksError) {
  // The fake platform fails with this text, and setup_tray must pass it on unchanged.
  auto fake = make_fake_app(FakeAppOptions::platform([](auto& p) { p.tray_failure = "no menu"; }));
  const auto result = setup_tray(*fake.app);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), "no menu");
}

TEST(Tray, ConfigWithBrokenMenuOrIconIsRefusedBeforeThePlatform) {
  auto fake = make_fake_app();
  auto config = tray_config(framework::Context{});
  // The valid menu already has an item "open". Two items with one id could not be told apart when
  // one is chosen.
  config.menu.push_back({"open", "again", true, {}});
  EXPECT_FALSE(fake.app->create_tray(config, {}, {}).ok());

  const std::array<std::uint8_t, 4> one_pixel{};
  config = tray_config(framework::Context{});
  // A 2 by 2 image needs 2 * 2 * 4 = 16 bytes, and only 4 are given.
  config.icon = framework::RgbaImage{2, 2, one_pixel};
  EXPECT_FALSE(fake.app->create_tray(config, {}, {}).ok());
  // Both refusals must come from the app's own checks, so the platform was never asked to make a
  // tray.
  EXPECT_THAT(fake.platform->trays, IsEmpty());
}

TEST(Tray, ShowMainWindowShowsUnminimizesAndFocusesInOrderIgnoringFailures) {
  auto fake = app_with_main_and_tray();
  auto* main = fake.window("main");
  // Each window operation now reports failure, yet all three must still be tried, in this order.
  main->fail_operations = true;
  show_main_window(*fake.app);
  EXPECT_THAT(main->calls, ElementsAre("show", "unminimize", "set_focus"));
}

TEST(Tray, ShowMainWindowWithoutMainDoesNothing) {
  auto fake = make_fake_app();
  // Another window is open, so this also shows that the call does not fall back to whichever
  // window exists.
  fake.open("person-call")->calls.clear();
  show_main_window(*fake.app);
  EXPECT_THAT(fake.window("person-call")->calls, IsEmpty());
}

TEST(Tray, MenuOpenShowsMainQuitExitsWithZeroOtherIdsDoNothing) {
  auto fake = app_with_main_and_tray();
  const auto* tray = fake.platform->trays.at(0);

  tray->choose("unknown");
  // Ids are compared exactly, so the capital letter makes this an unknown item.
  tray->choose("Open");
  EXPECT_THAT(fake.window("main")->calls, IsEmpty());
  EXPECT_FALSE(fake.app->exit_code().has_value());

  tray->choose("open");
  EXPECT_THAT(fake.window("main")->calls, ElementsAre("show", "unminimize", "set_focus"));
  EXPECT_FALSE(fake.app->exit_code().has_value());

  tray->choose("quit");
  EXPECT_EQ(fake.app->exit_code(), 0);
  // The exit code alone would not end the program; the platform must also have been told to quit,
  // and just once.
  EXPECT_EQ(fake.platform->quits, 1);
}

// A click reports a press and a release. Acting on one of them shows the window once per click,
// and the right button is left to the menu.
TEST(Tray, OnlyTheLeftButtonsReleaseShowsMain) {
  struct Case {
    const char* name;
    TrayIconEvent event;
    bool shows;
  };
  // The button matters only for a Click: the double click comes from the left button as well and
  // still shows nothing.
  const Case cases[] = {
      {"left release", {TrayIconEventKind::Click, MouseButton::Left, MouseButtonState::Up}, true},
      {"left press", {TrayIconEventKind::Click, MouseButton::Left, MouseButtonState::Down}, false},
      {"right release",
       {TrayIconEventKind::Click, MouseButton::Right, MouseButtonState::Up},
       false},
      {"right press",
       {TrayIconEventKind::Click, MouseButton::Right, MouseButtonState::Down},
       false},
      {"middle release",
       {TrayIconEventKind::Click, MouseButton::Middle, MouseButtonState::Up},
       false},
      {"left double click", {TrayIconEventKind::DoubleClick, MouseButton::Left, {}}, false},
      {"pointer enters", {TrayIconEventKind::Enter, {}, {}}, false},
      {"pointer moves", {TrayIconEventKind::Move, {}, {}}, false},
      {"pointer leaves", {TrayIconEventKind::Leave, {}, {}}, false},
  };
  for (const auto& c : cases) {
    // A new app for each case keeps the calls of one event from counting for the next.
    auto fake = app_with_main_and_tray();
    fake.platform->trays.at(0)->fire(c.event);
    if (c.shows) {
      EXPECT_THAT(fake.window("main")->calls, ElementsAre("show", "unminimize", "set_focus"))
          << c.name;
    } else {
      EXPECT_THAT(fake.window("main")->calls, IsEmpty()) << c.name;
    }
  }
}

}  // namespace
}  // namespace tavlo
