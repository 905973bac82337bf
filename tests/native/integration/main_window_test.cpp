// The real program under a virtual X server: the main window as the user first sees it, and
// its size and position surviving a restart.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>

#include "support/process.hpp"
#include "support/scratch_dir.hpp"

namespace tavlo {
namespace {

using namespace std::chrono_literals;
using testing::ChildProcess;
using testing::eventually;
using testing::shell_output;

// Drives the built program as a child process and observes it from outside, through the text that
// xwininfo, xprop and xdotool print. A window travels between the helpers as the id string xdotool
// printed, and its geometry is parsed out of xwininfo's text, with -1 for a value not found. The
// tests first poll until a window or dialog appears, then inspect it, and finally check the exit
// status.
struct XGeometry {
  int x = -1;
  int y = -1;
  int width = -1;
  int height = -1;
};

// Takes the first integer after the label, a colon and whitespace, so "Width: 1380" gives 1380.
// The label goes into the pattern unescaped and case-sensitively. A real coordinate of -1 looks
// the same as a missing one.
int field(const std::string& text, const std::string& label) {
  std::smatch match;
  if (!std::regex_search(text, match, std::regex(label + R"(:\s+(-?\d+))"))) return -1;
  return std::stoi(match[1]);
}

XGeometry geometry_of(const std::string& window) {
  const auto info = shell_output("xwininfo -id " + window);
  return {field(info, "Absolute upper-left X"), field(info, "Absolute upper-left Y"),
          field(info, "Width"), field(info, "Height")};
}

// The visible top-level windows titled exactly "Tavlo".
std::vector<std::string> tavlo_windows() {
  std::istringstream ids(shell_output("xdotool search --onlyvisible --name '^Tavlo$' 2>/dev/null"));
  std::vector<std::string> found;
  for (std::string id; std::getline(ids, id);) {
    if (!id.empty()) found.push_back(id);
  }
  return found;
}

class MainWindowTest : public ::testing::Test {
 protected:
  // Each start within a test shares one data directory, which lets a second start find what the
  // first saved. XDG_DATA_HOME replaces any value the caller passed.
  std::unique_ptr<ChildProcess> start(std::map<std::string, std::string> env = {}) {
    env["XDG_DATA_HOME"] = data_home_.string();
    return std::make_unique<ChildProcess>(TAVLO_BINARY, std::vector<std::string>{}, env);
  }

  // A timeout is recorded without stopping the test, because a function that returns a value
  // cannot use ASSERT; callers therefore check for an empty id themselves. A window that vanishes
  // between the two commands reads as width -1, and polling goes on.
  std::string wait_for_main_window() {
    std::string window;
    EXPECT_TRUE(eventually([&] {
      const auto windows = tavlo_windows();
      if (windows.size() != 1) return false;
      window = windows.front();
      return geometry_of(window).width > 0;
    })) << "no window titled Tavlo appeared";
    return window;
  }

  testing::ScratchDir scratch_{"tavlo-main-window"};
  // Must stay below scratch_: members are initialised in declaration order, and this one reads it.
  const std::filesystem::path& data_home_ = scratch_.path();
};

TEST_F(MainWindowTest, OpensOneCentredFramelessWindowWithItsMinimumSize) {
  auto program = start();
  const auto window = wait_for_main_window();
  ASSERT_FALSE(window.empty());
  EXPECT_EQ(tavlo_windows().size(), 1U);

  const auto geometry = geometry_of(window);
  EXPECT_EQ(geometry.width, 1380);
  EXPECT_EQ(geometry.height, 860);
  // The virtual screen is 1920x1080.
  EXPECT_EQ(geometry.x, (1920 - 1380) / 2);
  EXPECT_EQ(geometry.y, (1080 - 860) / 2);

  const auto hints = shell_output("xprop -id " + window + " WM_NORMAL_HINTS");
  EXPECT_THAT(hints, ::testing::HasSubstr("minimum size: 960 by 640"));
  // Motif hints with the decorations flag set and no decorations: no system frame.
  const auto motif = shell_output("xprop -id " + window + " _MOTIF_WM_HINTS");
  // MatchesRegex has to match the whole output, hence the wildcards at both ends.
  EXPECT_THAT(motif, ::testing::MatchesRegex(".*= 0x2, 0x0, 0x0.*"));

  program->signal(SIGTERM);
  EXPECT_EQ(program->wait_for(10s), 0);
  EXPECT_EQ(program->stderr_text(), "");
}

TEST_F(MainWindowTest, RestartRestoresTheSizeAndPositionLeftAtExit) {
  {
    auto program = start();
    const auto window = wait_for_main_window();
    ASSERT_FALSE(window.empty());
    shell_output("xdotool windowsize " + window + " 1200 700");
    shell_output("xdotool windowmove " + window + " 150 90");
    // The new geometry must have reached the X server before the program is told to exit. These
    // values differ from the default 1380x860 at 270,110, so a start that restored nothing would
    // fail below.
    ASSERT_TRUE(eventually([&] {
      const auto g = geometry_of(window);
      return g.width == 1200 && g.height == 700 && g.x == 150 && g.y == 90;
    }));
    program->signal(SIGTERM);
    ASSERT_EQ(program->wait_for(10s), 0);
  }
  const auto state_file = data_home_ / "uz.tavlo.desktop" / ".window-state.json";
  ASSERT_TRUE(std::filesystem::exists(state_file));

  auto program = start();
  const auto window = wait_for_main_window();
  ASSERT_FALSE(window.empty());
  const auto geometry = geometry_of(window);
  EXPECT_EQ(geometry.width, 1200);
  EXPECT_EQ(geometry.height, 700);
  EXPECT_EQ(geometry.x, 150);
  EXPECT_EQ(geometry.y, 90);
  program->signal(SIGTERM);
  EXPECT_EQ(program->wait_for(10s), 0);
}

TEST_F(MainWindowTest, MissingWebEngineShowsAnErrorDialogThenFails) {
  auto program = start({{"WEBKIT_EXEC_PATH", (data_home_ / "no-engine").string()}});
  std::string dialog;
  ASSERT_TRUE(eventually([&] {
    dialog = shell_output("xdotool search --onlyvisible --name '^Error$' 2>/dev/null | head -1");
    return !dialog.empty();
  })) << "no dialog titled Error appeared";
  // Checked while the dialog is still open, before the key press dismisses it.
  EXPECT_TRUE(tavlo_windows().empty());
  // No window manager runs under Xvfb: give the dialog the focus, then press its default button.
  shell_output("xdotool windowfocus --sync " + dialog + " && xdotool key Return");
  ASSERT_EQ(program->wait_for(10s), 101);
  EXPECT_EQ(program->stderr_text(),
            "Failed to setup app: the WebKitGTK web process could not be found\n");
}

}  // namespace
}  // namespace tavlo
