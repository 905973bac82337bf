// The window commands, the resize event and the drag region as a page of the application meets
// them: the real windowing platform, the embedded web client, the generated grants, driven from
// inside the page. The page reports back through an application command of the test's own.

#include <gio/gio.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/app.hpp"
#include "framework/context.hpp"
#include "lib/tray.hpp"
#include "lib/window_events.hpp"
#include "support/fake_status_notifier_watcher.hpp"
#include "support/page_harness.hpp"
#include "support/process.hpp"
#include "support/scratch_dir.hpp"

namespace tavlo {
namespace {

using framework::Json;
using namespace std::chrono_literals;
using testing::eventually;

// Stands in for the core "window" service to record which commands the page sent.
class RecordingWindowService final : public framework::Plugin {
 public:
  explicit RecordingWindowService(std::vector<std::string>& calls) : calls_(calls) {}
  [[nodiscard]] std::string_view name() const override { return "window"; }
  bool handle(framework::App&, const framework::Invocation& invocation) override {
    calls_.push_back(invocation.command);
    invocation.responder.resolve(nullptr);
    return true;
  }

 private:
  std::vector<std::string>& calls_;
};

// The shell's window-event listener, with `stand_in` (if any) in place of a core service.
testing::PageHarness window_page(std::unique_ptr<framework::Plugin> stand_in = {}) {
  // The plugin moves into the builder once; the harness calls this while it is being built.
  auto plugin = std::make_shared<std::unique_ptr<framework::Plugin>>(std::move(stand_in));
  return testing::PageHarness([plugin](framework::Builder& builder) {
    if (*plugin) builder.plugin(std::move(*plugin));
    builder.on_window_event(window_event_listener({}));
  });
}

class WindowControlsTest : public ::testing::Test {
 protected:
  void SetUp() override { setenv("XDG_DATA_HOME", data_home_.path().c_str(), 1); }

  // The engine's processes may still be writing into it as the test ends; the scratch
  // directory's removal does not fail the test for that.
  testing::ScratchDir data_home_{"tavlo-controls"};
};

TEST_F(WindowControlsTest, ThePagesControlsActOnItsRealWindow) {
  // A notification-area host shows the tray icon, so closing main hides it rather than quitting.
  testing::FakeStatusNotifierWatcher host;
  ASSERT_NE(host.connection(), nullptr) << "no session bus";
  auto page = window_page();
  ASSERT_NE(page.main, nullptr);
  ASSERT_TRUE(setup_tray(page.app()).ok());
  ASSERT_TRUE(eventually([&] {
    testing::PageHarness::pump();
    const auto* tray = page.app().tray(kTrayId);
    return tray != nullptr && tray->shown();
  })) << "the host never showed the tray icon";
  ASSERT_TRUE(eventually([&] {
    testing::PageHarness::pump();
    return page.main->geometry().visible;
  }));

  EXPECT_EQ(page.invoke("plugin:window|is_maximized"), Json({{"ok", true}, {"value", false}}));
  // Without a window manager the request changes nothing visible, but it is taken.
  EXPECT_EQ(page.invoke("plugin:window|minimize"), Json({{"ok", true}, {"value", nullptr}}));
  EXPECT_EQ(page.invoke("plugin:window|toggle_maximize"), Json({{"ok", true}, {"value", nullptr}}));
  EXPECT_EQ(
      page.invoke("plugin:window|set_fullscreen"),
      Json({{"ok", false}, {"error", "Command plugin:window|set_fullscreen not allowed by ACL"}}));

  // "Yopish" on main only hides it: the page lives on and still answers.
  EXPECT_EQ(page.invoke("plugin:window|close"), Json({{"ok", true}, {"value", nullptr}}));
  EXPECT_TRUE(eventually([&] {
    testing::PageHarness::pump();
    return !page.main->geometry().visible;
  }));
  EXPECT_EQ(page.invoke("plugin:window|is_visible"), Json({{"ok", true}, {"value", false}}));
}

TEST_F(WindowControlsTest, APageHearsWhenItsWindowIsResized) {
  auto page = window_page();
  ASSERT_NE(page.main, nullptr);
  page.run(
      "window.__TAVLO_SHELL__.listen('window-resized', (event) =>"
      " window.__TAVLO_SHELL__.invoke('report', {event: event.event}))");
  testing::PageHarness::pump();
  page.reports.clear();
  ASSERT_TRUE(page.main->set_size(1100, 720).ok());
  ASSERT_TRUE(page.await_reports(1)) << "no resize event reached the page";
  EXPECT_EQ(page.reports.front(), Json({{"event", "window-resized"}}));
}

TEST_F(WindowControlsTest, OnlyPrimaryPressesDirectlyOnTheDragRegionMoveOrMaximise) {
  std::vector<std::string> calls;
  auto page = window_page(std::make_unique<RecordingWindowService>(calls));
  ASSERT_NE(page.main, nullptr);
  page.run(R"JS((() => {
    const bar = document.createElement("div");
    bar.id = "bar";
    bar.setAttribute("data-tavlo-drag-region", "true");
    const button = document.createElement("button");
    button.id = "inside";
    bar.appendChild(button);
    const other = document.createElement("div");
    other.id = "other";
    other.setAttribute("data-tavlo-drag-region", "deep");
    document.body.append(bar, other);
    const press = (id, init) => document.getElementById(id).dispatchEvent(
        new MouseEvent("mousedown", Object.assign({bubbles: true, cancelable: true}, init)));
    press("inside", {button: 0, detail: 1});
    press("bar", {button: 2, detail: 1});
    press("other", {button: 0, detail: 1});
    press("bar", {button: 0, detail: 1});
    press("bar", {button: 0, detail: 2});
    window.__TAVLO_SHELL__.invoke("report", {done: true});
  })())JS");
  ASSERT_TRUE(page.await_reports(1));
  // The page's own calls arrive before its report: each is one message, sent in order. The
  // client's own window controls may ask "is_maximized" meanwhile; only moves and maximising count.
  std::vector<std::string> drags;
  for (const auto& call : calls) {
    if (call == "start_dragging" || call == "internal_toggle_maximize") drags.push_back(call);
  }
  EXPECT_THAT(drags, ::testing::ElementsAre("start_dragging", "internal_toggle_maximize"));
}

}  // namespace
}  // namespace tavlo
