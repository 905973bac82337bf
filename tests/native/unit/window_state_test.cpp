// Window-state persistence: what is restored at creation and written at exit.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "framework/app.hpp"
#include "framework/app_paths.hpp"
#include "framework/window_state.hpp"
#include "support/fake_platform.hpp"
#include "support/scratch_dir.hpp"

namespace tavlo {
namespace {

using framework::SavedWindowState;
using testing::FakePlatform;

framework::WindowConfig window_config(std::string label) {
  framework::WindowConfig config;
  config.label = std::move(label);
  config.page = "index.html";
  config.inner_size = {1380, 860};
  return config;
}

class WindowStateTest : public ::testing::Test {
 protected:
  void SetUp() override { setenv("XDG_DATA_HOME", data_home_.c_str(), 1); }

  [[nodiscard]] std::filesystem::path state_file() const {
    return data_home_ / "uz.tavlo.desktop" / ".window-state.json";
  }

  void write_state(const std::string& text) const {
    std::filesystem::create_directories(state_file().parent_path());
    std::ofstream(state_file()) << text;
  }

  std::unique_ptr<framework::App> build() {
    framework::Context context;
    context.config.identifier = "uz.tavlo.desktop";
    framework::Builder builder([this] {
      auto made = std::make_unique<FakePlatform>();
      platform_ = made.get();
      return made;
    });
    builder.plugin(std::make_unique<framework::WindowStatePlugin>(
        framework::WindowStateOptions{framework::kAllStateFlags, {"person-call"}, ".window-state.json"}));
    auto app = builder.build(std::move(context));
    EXPECT_TRUE(app.ok());
    return std::move(app.value());
  }

  testing::ScratchDir scratch_{"window-state"};
  const std::filesystem::path& data_home_ = scratch_.path();
  FakePlatform* platform_ = nullptr;
};

TEST_F(WindowStateTest, RestoresSizePositionAndStatesOfMain) {
  write_state(R"({"main": {"width": 1500, "height": 900, "x": 40, "y": 60, "maximized": true,
                  "visible": true, "decorated": false, "fullscreen": false}})");
  auto app = build();
  ASSERT_TRUE(app->create_window(window_config("main")).ok());
  const auto state = platform_->fake("main")->state;
  EXPECT_EQ(state.width, 1500);
  EXPECT_EQ(state.height, 900);
  EXPECT_EQ(state.position, (framework::LogicalPosition{40, 60}));
  EXPECT_TRUE(state.maximized);
  EXPECT_FALSE(state.decorated);
  EXPECT_TRUE(state.visible);
}

TEST_F(WindowStateTest, PersonCallIsNeitherRestoredNorSaved) {
  write_state(R"({"person-call": {"width": 500, "height": 400, "x": 1, "y": 2}})");
  auto app = build();
  ASSERT_TRUE(app->create_window(window_config("person-call")).ok());
  const auto& calls = platform_->fake("person-call")->calls;
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "set_size"), 0);
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "set_position"), 0);
  ASSERT_TRUE(app->create_window(window_config("main")).ok());

  auto* plugin = app->plugin<framework::WindowStatePlugin>();
  plugin->on_exit(*app);
  const auto saved = framework::parse_window_states(framework::read_file(state_file()).value());
  EXPECT_TRUE(saved.contains("main"));
  // The stale entry is kept as it was, never refreshed from the live call window.
  ASSERT_TRUE(saved.contains("person-call"));
  EXPECT_EQ(saved.at("person-call").width, 500);
}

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
  EXPECT_EQ(saved.at("main"), (SavedWindowState{1200, 700, 100, 50, false, true, true, false}));
}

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
  for (const char* text : cases) {
    EXPECT_TRUE(framework::parse_window_states(text).empty()) << text;
  }
  write_state("{\"main\": ");
  auto app = build();
  ASSERT_TRUE(app->create_window(window_config("main")).ok());
  EXPECT_EQ(platform_->fake("main")->state.width, 1380);
}

TEST(WindowStateFile, RoundTrips) {
  framework::SavedWindowStates states{
      {"main", {1380, 860, 12, 34, true, false, false, true}},
      {"group-call", {800, 600, -100, 20, false, true, true, false}},
  };
  EXPECT_EQ(framework::parse_window_states(framework::serialize_window_states(states)), states);
}

}  // namespace
}  // namespace tavlo
