// Window-state persistence: what is restored at creation and written at exit.

#include "framework/window_state.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "framework/app.hpp"
#include "framework/app_paths.hpp"
#include "lib/assembly.hpp"
#include "support/fake_platform.hpp"
#include "support/scratch_dir.hpp"

namespace tavlo {
namespace {

using framework::SavedWindowState;
using testing::FakePlatform;

// The configured size, 1380 by 860, is what a window gets when nothing is restored. Tests that
// expect nothing to be restored look for these numbers.
framework::WindowConfig window_config(std::string label) {
  framework::WindowConfig config;
  config.label = std::move(label);
  config.page = "index.html";
  config.inner_size = {1380, 860};
  return config;
}

// Builds a real app with the window-state plugin on a fake platform, and points its data directory
// at a scratch directory. A test writes the state file, builds, creates windows, then reads the
// fake window or the file written by on_exit().
class WindowStateTest : public ::testing::Test {
 protected:
  // Must run before build(), so that the app finds the scratch directory and not the user's own
  // data. The last argument replaces a value that is already set.
  void SetUp() override { setenv("XDG_DATA_HOME", data_home_.c_str(), 1); }

  // The directory is the identifier and the file name is the one given to the plugin in build().
  // All of them have to agree, or the tests would write one file and the app read another.
  [[nodiscard]] std::filesystem::path state_file() const {
    return data_home_ / "uz.tavlo.desktop" / ".window-state.json";
  }

  void write_state(const std::string& text) const {
    std::filesystem::create_directories(state_file().parent_path());
    // The stream is a temporary, closed at the end of this statement, so the text is on disk
    // before build() runs.
    std::ofstream(state_file()) << text;
  }

  std::unique_ptr<framework::App> build() {
    framework::Context context;
    context.config.identifier = "uz.tavlo.desktop";
    framework::Builder builder([this] {
      // The app takes ownership of the platform, so a plain pointer is kept before it is handed
      // over. platform_ is good as long as the returned app lives, and the next build() replaces
      // it.
      auto made = std::make_unique<FakePlatform>();
      platform_ = made.get();
      return made;
    });
    // Uses the program's own denylist, so the test of the call windows checks the labels that are
    // really excluded.
    builder.plugin(std::make_unique<framework::WindowStatePlugin>(framework::WindowStateOptions{
        framework::kAllStateFlags, window_state_denylist(), ".window-state.json"}));
    auto app = builder.build(std::move(context));
    // ASSERT cannot be used in a function that returns a value, so this only records the failure.
    EXPECT_TRUE(app.ok());
    return std::move(app.value());
  }

  testing::ScratchDir scratch_{"window-state"};
  // A reference into scratch_, which therefore has to be declared before it.
  const std::filesystem::path& data_home_ = scratch_.path();
  FakePlatform* platform_ = nullptr;
};

TEST_F(WindowStateTest, RestoresSizePositionAndStatesOfMain) {
  write_state(R"({"main": {"width": 1500, "height": 900, "x": 40, "y": 60, "maximized": true,
                  "visible": true, "decorated": false, "fullscreen": false}})");
  // The state file is written first, because it is applied when the window is created.
  auto app = build();
  ASSERT_TRUE(app->create_window(window_config("main")).ok());
  const auto state = platform_->fake("main")->state;
  EXPECT_EQ(state.width, 1500);
  EXPECT_EQ(state.height, 900);
  // x and y come back as given: 40 and 60 lie on the fake's monitor.
  EXPECT_EQ(state.position, (framework::LogicalPosition{40, 60}));
  EXPECT_TRUE(state.maximized);
  EXPECT_FALSE(state.decorated);
  EXPECT_TRUE(state.visible);
}

TEST_F(WindowStateTest, CallWindowsAreNeitherRestoredNorSaved) {
  write_state(R"({"person-call": {"width": 500, "height": 400, "x": 1, "y": 2, "fullscreen": true},
                  "group-call": {"width": 700, "height": 500, "x": 3, "y": 4, "fullscreen": true}})");
  auto app = build();
  for (const std::string label : {"person-call", "group-call"}) {
    SCOPED_TRACE(label);
    ASSERT_TRUE(app->create_window(window_config(label)).ok());
    // Looks at the operations and not at the final state: a restore that happened to give the
    // configured values would not show in the state.
    const auto& calls = platform_->fake(label)->calls;
    for (const auto* restore : {"set_size", "set_position", "set_fullscreen"}) {
      EXPECT_EQ(std::count(calls.begin(), calls.end(), restore), 0) << restore;
    }
  }
  ASSERT_TRUE(app->create_window(window_config("main")).ok());

  auto* plugin = app->plugin<framework::WindowStatePlugin>();
  // The exit hook is called directly, as no event loop runs here to reach it.
  plugin->on_exit(*app);
  const auto saved = framework::parse_window_states(framework::read_file(state_file()).value());
  EXPECT_TRUE(saved.contains("main"));
  // The stale entries are kept as they were, never refreshed from the live call windows.
  ASSERT_TRUE(saved.contains("person-call"));
  EXPECT_EQ(saved.at("person-call").width, 500);
  ASSERT_TRUE(saved.contains("group-call"));
  EXPECT_EQ(saved.at("group-call").width, 700);
}

// Starts without a state file, so what is read back can only come from the live window.
TEST_F(WindowStateTest, ExitWritesTheLiveGeometry) {
  auto app = build();
  ASSERT_TRUE(app->create_window(window_config("main")).ok());
  auto* main = platform_->fake("main");
  ASSERT_TRUE(main->set_size(1200, 700).ok());
  ASSERT_TRUE(main->set_position({100, 50}).ok());
  ASSERT_TRUE(main->show().ok());
  app->plugin<framework::WindowStatePlugin>()->on_exit(*app);

  const auto saved = framework::parse_window_states(framework::read_file(state_file()).value());
  ASSERT_TRUE(saved.contains("main"));
  // Size, then position, then the flags. The comparison is of the whole struct, so a flag that is
  // not read from the window shows up as well.
  EXPECT_EQ(saved.at("main"), (SavedWindowState{1200, 700, 100, 50, false, true, true, false}));
}

// Size and position are judged apart: the width of 1400 is used although the place is refused, and
// the window stays at the position it had, {0, 0}.
TEST_F(WindowStateTest, PositionOffEveryMonitorIsNotRestored) {
  write_state(R"({"main": {"width": 1400, "height": 880, "x": 5000, "y": 3000}})");
  auto app = build();
  ASSERT_TRUE(app->create_window(window_config("main")).ok());
  const auto state = platform_->fake("main")->state;
  EXPECT_EQ(state.width, 1400);
  EXPECT_EQ(state.position, (framework::LogicalPosition{0, 0}));
}

TEST_F(WindowStateTest, WindowSavedHiddenStillStartsVisible) {
  // Quitting from the tray while main is hidden must not leave the next start without a window.
  write_state(R"({"main": {"width": 1400, "height": 880, "x": 10, "y": 10, "visible": false}})");
  auto app = build();
  ASSERT_TRUE(app->create_window(window_config("main")).ok());
  // Checks the calls, since a window hidden and then shown again would look right in its state.
  for (const auto& call : platform_->fake("main")->calls) EXPECT_NE(call, "hide");
}

TEST_F(WindowStateTest, CorruptOrPartialFilesRestoreNothingBroken) {
  const char* cases[] = {
      "not json",
      "[]",
      R"({"main": 3})",
      R"({"main": {"width": "wide", "height": 1, "x": 0, "y": 0}})",
      R"({"main": {"width": -5, "height": 10, "x": 0, "y": 0}})",
  };
  // The parser is called without an app here. An entry with one bad member is dropped whole, so a
  // good height beside a bad width is not kept.
  for (const char* text : cases) {
    EXPECT_TRUE(framework::parse_window_states(text).empty()) << text;
  }
  // Cut off in the middle, as after an interrupted write. The app must still start and the window
  // keep its configured width.
  write_state("{\"main\": ");
  auto app = build();
  ASSERT_TRUE(app->create_window(window_config("main")).ok());
  EXPECT_EQ(platform_->fake("main")->state.width, 1380);
}

// A width of 1e10 reached the toolkit as an out-of-range integer; 32000x32000 was restored as it
// was and written back at exit.
TEST_F(WindowStateTest, UnboundedSavedGeometryIsFittedToTheMonitorsOrDropped) {
  // One saved entry, the monitors present when it is restored, and the geometry the window must
  // end up with.
  struct Case {
    const char* entry;
    std::vector<framework::LogicalRect> monitors;
    double width;
    double height;
    framework::LogicalPosition position;  // {0, 0}: the configured placement
  };
  const std::vector<framework::LogicalRect> one{{0, 0, 1920, 1080}};
  // Side by side, the second starting at x 1920. A window from x 2000, 3000 wide, overlaps just
  // the second and is cut to 1280 by 1024. One from x -500 reaches 2500, covering all 1920 of the
  // first but 580 of the second, so the first bounds it.
  const std::vector<framework::LogicalRect> two{{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}};
  // The fit comes before the test for being on a monitor. The window at x -31000 is 32000 wide and
  // would reach x 1000 as saved; cut to 1920 it ends at -29080, so its position is dropped while
  // the fitted size stays.
  const Case cases[] = {
      // Values no window can have: nothing is restored.
      {R"({"width": 1e10, "height": 800, "x": 10, "y": 10})", one, 1380, 860, {0, 0}},
      {R"({"width": 1e400, "height": 800, "x": 10, "y": 10})", one, 1380, 860, {0, 0}},
      {R"({"width": 1200, "height": -1e400, "x": 10, "y": 10})", one, 1380, 860, {0, 0}},
      {R"({"width": 1200, "height": 800, "x": -1e10, "y": 10})", one, 1380, 860, {0, 0}},
      {R"({"width": 1200, "height": 800, "x": 10, "y": 40000})", one, 1380, 860, {0, 0}},
      {R"({"width": 0, "height": 800, "x": 10, "y": 10})", one, 1380, 860, {0, 0}},
      {R"({"width": 1200, "height": -800, "x": 10, "y": 10})", one, 1380, 860, {0, 0}},
      {R"({"width": 32768, "height": 800, "x": 10, "y": 10})", one, 1380, 860, {0, 0}},
      // Within range but larger than the monitor: the size fits the monitor.
      {R"({"width": 32000, "height": 32000, "x": 0, "y": 0})", one, 1920, 1080, {0, 0}},
      {R"({"width": 2500, "height": 900, "x": 100, "y": 50})", one, 1920, 900, {100, 50}},
      // The monitor it overlaps most sets the bound.
      {R"({"width": 3000, "height": 1100, "x": 2000, "y": 40})", two, 1280, 1024, {2000, 40}},
      {R"({"width": 3000, "height": 1100, "x": -500, "y": 40})", two, 1920, 1080, {-500, 40}},
      // Fitted, it no longer reaches any monitor: the configured placement.
      {R"({"width": 32000, "height": 700, "x": -31000, "y": 10})", one, 1920, 700, {0, 0}},
      // Nothing known of the monitors: the saved values, all within range.
      {R"({"width": 2500, "height": 1500, "x": 30, "y": 20})", {}, 2500, 1500, {30, 20}},
      // An ordinary state comes back as it was.
      {R"({"width": 1200, "height": 800, "x": -300, "y": 20})", two, 1200, 800, {-300, 20}},
  };
  for (const auto& c : cases) {
    write_state(std::string(R"({"main": )") + c.entry + "}");
    auto app = build();
    // The platform exists only after build(), and the restore looks at the monitors when the
    // window is created, so they must be set between the two.
    platform_->monitors = c.monitors;
    ASSERT_TRUE(app->create_window(window_config("main")).ok()) << c.entry;
    const auto state = platform_->fake("main")->state;
    EXPECT_EQ(state.width, c.width) << c.entry;
    EXPECT_EQ(state.height, c.height) << c.entry;
    EXPECT_EQ(state.position, c.position) << c.entry;

    // What goes back to the file is what the window took.
    app->plugin<framework::WindowStatePlugin>()->on_exit(*app);
    // For the 32000 by 32000 case the file must now say 1920 by 1080, so the next start no longer
    // meets the oversized values.
    const auto saved = framework::parse_window_states(framework::read_file(state_file()).value());
    ASSERT_TRUE(saved.contains("main")) << c.entry;
    EXPECT_EQ(saved.at("main").width, c.width) << c.entry;
    EXPECT_EQ(saved.at("main").height, c.height) << c.entry;
  }
}

TEST_F(WindowStateTest, AWindowGeometryOutOfRangeIsNeverSaved) {
  write_state(R"({"main": {"width": 1200, "height": 800, "x": 10, "y": 10}})");
  auto app = build();
  ASSERT_TRUE(app->create_window(window_config("main")).ok());
  // A reference into the fake, so the width is changed behind the window's operations, as if the
  // toolkit had reported it.
  auto& live = platform_->fake("main")->state;
  live.width = 1e10;
  app->plugin<framework::WindowStatePlugin>()->on_exit(*app);
  const auto saved = framework::parse_window_states(framework::read_file(state_file()).value());
  ASSERT_TRUE(saved.contains("main"));
  // The bad geometry is not fitted or written as a default: the entry keeps the 1200 read at the
  // start.
  EXPECT_EQ(saved.at("main").width, 1200) << "the last good state is kept";
  EXPECT_EQ(framework::read_file(state_file()).value().find("1e10"), std::string::npos);
}

TEST(WindowStateValues, OnlyFiniteSizesAndPositionsWithinTheWindowingRangeArePlausible) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    SavedWindowState state;
    bool plausible;
  };
  // The limits themselves are allowed: 32767 passes as a size or a position and 32767.5 does not,
  // just as -32767 passes as a position and -32768 does not. A size must also be above zero, while
  // a position may be negative.
  const Case cases[] = {
      {{1380, 860, 0, 0}, true},     {{1, 1, -32767, 32767}, true},   {{32767, 32767, 0, 0}, true},
      {{32767.5, 860, 0, 0}, false}, {{1380, 860, -32768, 0}, false}, {{0, 860, 0, 0}, false},
      {{1380, -1, 0, 0}, false},     {{nan, 860, 0, 0}, false},       {{1380, 860, nan, 0}, false},
      {{inf, 860, 0, 0}, false},     {{1380, 860, 0, -inf}, false},   {{1e10, 860, 0, 0}, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(framework::plausible(c.state), c.plausible)
        << c.state.width << "x" << c.state.height << "+" << c.state.x << "+" << c.state.y;
  }
  // None of them is ever written.
  const auto text = framework::serialize_window_states(
      {{"a", {nan, 1, 0, 0}}, {"b", {inf, 1, 0, 0}}, {"c", {1e10, 1, 0, 0}}, {"d", {5, 5, 1, 1}}});
  // Of the four entries just "d" is left. One bad entry does not cost the others their place in
  // the file.
  EXPECT_EQ(framework::parse_window_states(text).size(), 1U);
  // JSON has no form for NaN or infinity, and writers commonly put null instead, so a null here
  // would mean that such a value got through.
  EXPECT_EQ(text.find("null"), std::string::npos);
}

TEST(WindowStateFile, RoundTrips) {
  // The two entries have opposite flags, so a flag that is lost and read back as a fixed default
  // is wrong in one of them. The negative x has to survive too.
  framework::SavedWindowStates states{
      {"main", {1380, 860, 12, 34, true, false, false, true}},
      {"group-call", {800, 600, -100, 20, false, true, true, false}},
  };
  // The denylist belongs to the plugin and plays no part here, so "group-call" comes back as well.
  EXPECT_EQ(framework::parse_window_states(framework::serialize_window_states(states)), states);
}

}  // namespace
}  // namespace tavlo
