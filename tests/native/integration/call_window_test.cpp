// The one-to-one call window as the main window's page opens it, in real GTK windows under the
// virtual X server: the incoming call's options reach the X window (hidden until shown, then
// fullscreen and on top), a second window of the same label and a window opened from any page but
// the main one are refused, and a close request through X is held for the call window's own
// listening page until that page lets the window go.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

#include "framework/app.hpp"
#include "lib/window_events.hpp"
#include "platform/linux/gtk_window.hpp"
#include "support/page_harness.hpp"
#include "support/process.hpp"
#include "support/scratch_dir.hpp"
#include "support/x11_close.hpp"

// Last: the X headers define names (None, Bool, Status) the test framework uses.
#include <gdk/gdkx.h>

namespace tavlo {
namespace {

using framework::Json;
using namespace std::chrono_literals;
using testing::eventually;
using testing::PageHarness;

constexpr std::string_view kCallLabel = "person-call";
constexpr std::string_view kCallTitle = "Tavlo · Qo'ng'iroq";
constexpr std::string_view kCreate = "plugin:webview|create_webview_window";

// The incoming call's options as the main window's page sends them; the page is the client's
// plain start page, so no call controller runs in it and the test's script alone answers.
Json incoming_call_options(std::string_view label = kCallLabel) {
  return {{"label", label},      {"url", "/"},
          {"title", kCallTitle}, {"width", 900},
          {"height", 690},       {"minWidth", 460},
          {"minHeight", 500},    {"center", true},
          {"resizable", true},   {"backgroundColor", "#0d101a"},
          {"visible", false},    {"fullscreen", true},
          {"alwaysOnTop", true}};
}

framework::Window* window_labelled(framework::App& app, std::string_view label) {
  for (auto* window : app.platform().windows()) {
    if (window->label() == label) return window;
  }
  return nullptr;
}

GtkWindow* toplevel_of(framework::Window* window) {
  auto* web = dynamic_cast<platform::GtkWebWindow*>(window);
  if (web == nullptr || web->web_view() == nullptr) return nullptr;
  return GTK_WINDOW(gtk_widget_get_toplevel(GTK_WIDGET(web->web_view())));
}

// The X window id as the X tools take it, or empty before the window is realised.
std::string x_window_of(framework::Window* window) {
  GtkWindow* toplevel = toplevel_of(window);
  if (toplevel == nullptr) return {};
  GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(toplevel));
  if (gdk_window == nullptr || !GDK_IS_X11_WINDOW(gdk_window)) return {};
  return std::to_string(gdk_x11_window_get_xid(gdk_window));
}

class CallWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("XDG_DATA_HOME", data_home_.path().c_str(), 1);
    page_ = std::make_unique<PageHarness>([this](framework::Builder& builder) {
      builder.on_window_event(window_event_listener([this] { ++ringtone_stops_; }));
    });
    ASSERT_NE(page_->main, nullptr);
  }
  void TearDown() override { page_.reset(); }

  // Runs `script` in `window`'s page and waits for the one report it sends.
  Json report_from(framework::Window* window, const std::string& script) {
    const auto before = page_->reports.size();
    window->evaluate_script(script);
    EXPECT_TRUE(page_->await_reports(before + 1)) << "no report from " << window->label();
    return page_->reports.size() > before ? page_->reports[before] : Json();
  }

  // Invokes `key` from `window`'s page; the page reports how it came out.
  Json invoke_from(framework::Window* window, const std::string& key, const Json& args) {
    return report_from(
        window, "window.__TAVLO_SHELL__.invoke(" + Json(key).dump() + ", " + args.dump() +
                    ").then((value) => window.__TAVLO_SHELL__.invoke('report', {ok: true, value}),"
                    " (error) => window.__TAVLO_SHELL__.invoke('report',"
                    " {ok: false, error: String(error)}))");
  }

  // Opens the call window from the main page and waits until its own page answers.
  framework::Window* open_call_window(const Json& options = incoming_call_options()) {
    const auto created = page_->invoke(std::string(kCreate), {{"options", options}});
    EXPECT_EQ(created, Json({{"ok", true}, {"value", {{"label", kCallLabel}}}}));
    auto* window = window_labelled(page_->app(), kCallLabel);
    if (window == nullptr) return nullptr;
    const auto before = page_->ready_answers;
    EXPECT_TRUE(eventually(
        [&] {
          window->evaluate_script(
              "window.__TAVLO_SHELL__ && window.__TAVLO_SHELL__.invoke('report', {ready: true})");
          PageHarness::pump();
          return page_->ready_answers > before;
        },
        30s))
        << "the call window's page never answered";
    page_->reports.clear();
    return window;
  }

  // Has `window`'s page report `expected` and waits for it.
  bool await_report_from(framework::Window* window, const Json& expected) {
    window->evaluate_script("window.__TAVLO_SHELL__.invoke('report', " + expected.dump() + ")");
    return await_report(expected);
  }

  // Waits for a report equal to `expected` among those the pages sent.
  bool await_report(const Json& expected) {
    return eventually(
        [&] {
          PageHarness::pump();
          return std::find(page_->reports.begin(), page_->reports.end(), expected) !=
                 page_->reports.end();
        },
        15s);
  }

  // Waits until the call window is gone from the application.
  bool call_window_gone() {
    return eventually(
        [&] {
          PageHarness::pump();
          return window_labelled(page_->app(), kCallLabel) == nullptr;
        },
        15s);
  }

  // The engine's processes may still be writing into it as the test ends; the scratch
  // directory's removal does not fail the test for that.
  testing::ScratchDir data_home_{"tavlo-call-window"};
  std::unique_ptr<PageHarness> page_;
  int ringtone_stops_ = 0;
};

TEST_F(CallWindowTest, TheIncomingCallWindowOpensHiddenThenShowsFullscreenAndOnTop) {
  auto* window = open_call_window();
  ASSERT_NE(window, nullptr);
  GtkWindow* toplevel = toplevel_of(window);
  ASSERT_NE(toplevel, nullptr);
  EXPECT_STREQ(gtk_window_get_title(toplevel), std::string(kCallTitle).c_str());
  EXPECT_TRUE(gtk_window_get_resizable(toplevel));
  // Hidden: the call page shows it once it found the ringing call.
  EXPECT_FALSE(gtk_widget_get_visible(GTK_WIDGET(toplevel)));
  EXPECT_FALSE(window->geometry().visible);

  // As the call page does: it shows its own window.
  EXPECT_EQ(invoke_from(window, "plugin:window|show", Json::object()),
            Json({{"ok", true}, {"value", nullptr}}));
  std::string xid;
  ASSERT_TRUE(eventually([&] {
    PageHarness::pump();
    xid = x_window_of(window);
    return !xid.empty() && gtk_widget_get_mapped(GTK_WIDGET(toplevel));
  }));
  // The states the window asks the window manager for, as the X server holds them.
  std::string state;
  EXPECT_TRUE(eventually([&] {
    PageHarness::pump();
    state = testing::shell_output("xprop -id " + xid + " _NET_WM_STATE");
    return state.find("_NET_WM_STATE_FULLSCREEN") != std::string::npos &&
           state.find("_NET_WM_STATE_ABOVE") != std::string::npos;
  })) << state;
}

TEST_F(CallWindowTest, ASecondCallWindowAndOneOpenedOutsideMainAreRefused) {
  auto* window = open_call_window();
  ASSERT_NE(window, nullptr);

  EXPECT_EQ(
      page_->invoke(std::string(kCreate), {{"options", incoming_call_options()}}),
      Json({{"ok", false}, {"error", "a window with the label `person-call` already exists"}}));
  EXPECT_EQ(window_labelled(page_->app(), kCallLabel), window) << "the first window was replaced";

  // The call window's page may not open windows of its own, whatever their label.
  EXPECT_EQ(
      invoke_from(window, std::string(kCreate), {{"options", incoming_call_options("group-call")}}),
      Json({{"ok", false},
            {"error", "Command plugin:webview|create_webview_window not allowed by ACL"}}));
  PageHarness::pump();
  EXPECT_EQ(window_labelled(page_->app(), "group-call"), nullptr);
  EXPECT_EQ(page_->app().platform().windows().size(), 2U);
}

// The call page's answer to a close request: it reports, then lets the window go only when the
// test tells it (standing in for its settling of the call, which is bounded in the page itself).
constexpr std::string_view kHoldTheClose = R"JS(
  window.__closeRequests = 0;
  window.__TAVLO_SHELL__.listen("window-close-requested", () => {
    window.__closeRequests += 1;
    window.__TAVLO_SHELL__.invoke("report", {closeRequested: window.__closeRequests});
  });
  window.__TAVLO_SHELL__.invoke("report", {listening: true});
)JS";
constexpr std::string_view kLetItGo = R"JS(
  window.__TAVLO_SHELL__.invoke("plugin:window|destroy", {});
)JS";
constexpr std::string_view kCloseFromMain = R"JS(
  window.__TAVLO_SHELL__.invoke("plugin:window|close", {label: "person-call"}).then(
    () => window.__TAVLO_SHELL__.invoke("report", {closed: true}),
    (error) => window.__TAVLO_SHELL__.invoke("report", {closed: String(error)}));
)JS";
constexpr std::string_view kHearDestroyed = R"JS(
  window.__TAVLO_SHELL__.listen("window-destroyed", (event) =>
    window.__TAVLO_SHELL__.invoke("report", {destroyed: event.payload.label}));
  window.__TAVLO_SHELL__.invoke("report", {listening: true});
)JS";

TEST_F(CallWindowTest, ACloseRequestIsHeldForTheCallPageUntilItLetsTheWindowGo) {
  struct Case {
    const char* name;
    bool through_x;  // the window manager's close (WM_DELETE_WINDOW), else main's "close"
  };
  const Case cases[] = {{"the window manager's close", true}, {"main's close command", false}};
  EXPECT_EQ(report_from(page_->main, std::string(kHearDestroyed)), Json({{"listening", true}}));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    page_->reports.clear();
    Json options = incoming_call_options();
    options["visible"] = true;
    auto* window = open_call_window(options);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(report_from(window, std::string(kHoldTheClose)), Json({{"listening", true}}));
    const int stops_before = ringtone_stops_;

    // Twice: a held window takes a second request the same way.
    for (int request = 1; request <= 2; ++request) {
      const Json heard = {{"closeRequested", request}};
      page_->reports.clear();
      if (c.through_x) {
        std::string xid;
        ASSERT_TRUE(eventually([&] {
          PageHarness::pump();
          xid = x_window_of(window);
          return !xid.empty();
        }));
        ASSERT_TRUE(testing::request_window_close(xid)) << "no X display to ask";
      } else {
        page_->run(std::string(kCloseFromMain));
        ASSERT_TRUE(await_report(Json({{"closed", true}}))) << "main's close failed";
      }
      ASSERT_TRUE(await_report(heard)) << "the call page never heard close request " << request;
      // Held: the window and its page are still there.
      EXPECT_EQ(window_labelled(page_->app(), kCallLabel), window);
      EXPECT_TRUE(window->geometry().visible);
    }
    // The ringtone stops on the request, held or not.
    EXPECT_GE(ringtone_stops_, stops_before + 1);

    window->evaluate_script(std::string(kLetItGo));
    ASSERT_TRUE(call_window_gone()) << "the page's destroy did not end the window";
    EXPECT_TRUE(await_report(Json({{"destroyed", kCallLabel}})))
        << "main's page did not hear the window go";
  }
}

TEST_F(CallWindowTest, WithNoListeningPageTheCloseEndsTheWindowAtOnce) {
  Json options = incoming_call_options();
  options["visible"] = true;
  auto* window = open_call_window(options);
  ASSERT_NE(window, nullptr);
  std::string xid;
  ASSERT_TRUE(eventually([&] {
    PageHarness::pump();
    xid = x_window_of(window);
    return !xid.empty();
  }));
  ASSERT_TRUE(testing::request_window_close(xid));
  EXPECT_TRUE(call_window_gone());
  EXPECT_GE(ringtone_stops_, 1);
}

}  // namespace
}  // namespace tavlo
