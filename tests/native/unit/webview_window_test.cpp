// Opening web-view windows from the main window's page, and the window events that reach pages:
// another window's destruction, and a close request held for the window's own listening page.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "framework/event_listeners.hpp"
#include "framework/page_bridge.hpp"
#include "framework/quit_wait.hpp"
#include "framework/webview_commands.hpp"
#include "framework/window_commands.hpp"
#include "lib/window_events.hpp"
#include "support/fake_app.hpp"

namespace tavlo {
namespace {

using framework::Json;
using framework::WindowEventKind;
using ::testing::ElementsAre;
using testing::FakeApp;
using testing::FakeAppOptions;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using testing::make_fake_app;

// Drives the commands that open, close and listen to windows through a fake application, and
// checks three things: the reply, the native calls the fake window recorded, and the scripts sent
// to each page. Tests start with main open and build other windows either by command, from the
// options below, or directly on the fake. Window events are fed in by hand, and stops_ shows
// whether the native listener ran beside the page events. Scripts are cleared shortly before the
// step under test, since the checks compare the whole list.
const Json kIncomingCallWindow = {{"label", "person-call"},
                                  {"url", "/?callWindow=person"},
                                  {"title", "Tavlo · Qo'ng'iroq"},
                                  {"width", 900},
                                  {"height", 690},
                                  {"minWidth", 460},
                                  {"minHeight", 500},
                                  {"center", true},
                                  {"resizable", true},
                                  {"backgroundColor", "#0d101a"},
                                  {"visible", false},
                                  {"fullscreen", true},
                                  {"alwaysOnTop", true}};

// The listener given to the application captures the fixture, so its stop callback counts into the
// running test's own stops_.
class WebviewWindowTest : public ::testing::Test {
 protected:
  // Must leave a complete fresh state, because one test also calls it by hand for each table row:
  // the count goes back to zero and a new application replaces the old. Window pointers taken
  // before such a call must not be used after it.
  void SetUp() override {
    stops_ = 0;
    auto options = FakeAppOptions::listener(window_event_listener([this] { ++stops_; }));
    // The program's grants, which the service holds to on its own too.
    options.capabilities = testing::application_capabilities();
    fake_ = make_fake_app(std::move(options));
    fake_.open("main");
  }

  // P names the plugin that handles the command. The reply is returned unchecked, so that tests
  // can look at refusals as well as successes.
  template <typename P>
  framework::Reply call(std::string_view caller, std::string_view command, Json args) {
    return fake_.invoke<P>(caller, command, std::move(args));
  }

  // Wraps the options under the `options` key the command expects. A test that needs that key to
  // be absent has to use call() directly.
  framework::Reply create(std::string_view caller, const Json& options) {
    return call<framework::WebviewCommandsPlugin>(caller, "create_webview_window",
                                                  {{"options", options}});
  }

  // A failed ASSERT here ends this helper, not the test that called it; the test is still marked
  // as failed.
  void listen(std::string_view label, std::string_view event) {
    ASSERT_TRUE(call<framework::EventListenersPlugin>(label, "listen", {{"event", event}}).ok());
  }

  // Feeds in the event alone, without running a close or destroy command.
  void destroyed(std::string_view label) { fake_.window_event(label, WindowEventKind::Destroyed); }

  FakeApp fake_;
  int stops_ = 0;
};

TEST_F(WebviewWindowTest, MainOpensTheWindowWithEveryOption) {
  const auto reply = create("main", kIncomingCallWindow);
  ASSERT_TRUE(reply.ok()) << reply.error();
  EXPECT_EQ(reply.value(), Json({{"label", "person-call"}}));
  auto* window = fake_.window("person-call");
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->url, "tavlo://localhost/?callWindow=person");
  const auto& config = window->config;
  EXPECT_EQ(config.title, "Tavlo · Qo'ng'iroq");
  EXPECT_EQ(config.inner_size, (framework::LogicalSize{900, 690}));
  EXPECT_EQ(config.min_inner_size, (framework::LogicalSize{460, 500}));
  EXPECT_TRUE(config.center);
  EXPECT_TRUE(config.resizable);
  EXPECT_EQ(config.background_color, "#0d101a");
  EXPECT_TRUE(config.fullscreen);
  EXPECT_TRUE(config.always_on_top);
  // Hidden: the call page shows it once it rings.
  EXPECT_FALSE(config.visible);
  // With `visible` false the command must neither show nor focus the window, so no native call is
  // recorded.
  EXPECT_THAT(window->calls, IsEmpty());
}

TEST_F(WebviewWindowTest, AVisibleWindowIsShownAndFocused) {
  // Works on a copy, since the constant is shared by the other tests.
  Json options = kIncomingCallWindow;
  options["visible"] = true;
  options.erase("fullscreen");
  options.erase("alwaysOnTop");
  ASSERT_TRUE(create("main", options).ok());
  auto* window = fake_.window("person-call");
  // Flags left out of the options come out as false.
  EXPECT_FALSE(window->config.fullscreen);
  EXPECT_FALSE(window->config.always_on_top);
  // The order counts: the window is shown first and focused second.
  EXPECT_THAT(window->calls, ElementsAre("show", "set_focus"));
}

// Each row spoils one key of otherwise good options, so the refusal can be put down to that key.
// The expected text is a part of the error, enough to tell which check answered.
TEST_F(WebviewWindowTest, OptionsOutsideTheirShapeAreRefusedAndNothingOpens) {
  struct Case {
    const char* name;
    const char* key;
    Json value;  // null: the key is removed
    const char* text;
  };
  // A leading slash alone does not make a local page: `//example.org/` names another host, and URL
  // parsers commonly read a backslash as a slash, so `/\example.org` would too. Wrong types give
  // `invalid args`, while numbers of the right type but out of range, such as 0 or 1e9, give the
  // size text.
  const Case cases[] = {
      {"no label", "label", nullptr, "missing required key label"},
      {"empty label", "label", "", "a window label"},
      {"label with a slash", "label", "person/call", "a window label"},
      {"no page", "url", nullptr, "missing required key url"},
      {"remote page", "url", "https://example.org/", "a window opens a page"},
      {"other host", "url", "//example.org/", "a window opens a page"},
      {"backslash host", "url", "/\\example.org", "a window opens a page"},
      {"relative page", "url", "index.html", "a window opens a page"},
      {"zero width", "width", 0, "a window size"},
      {"huge height", "height", 1e9, "a window size"},
      {"width as text", "width", "900", "invalid args"},
      {"colour by name", "backgroundColor", "black", "a background colour"},
      {"visible as text", "visible", "no", "invalid args"},
  };
  // The rows can share one application because a refused row leaves no window behind; one that
  // opened would make the label a duplicate for the next row.
  for (const auto& c : cases) {
    Json options = kIncomingCallWindow;
    if (c.value.is_null()) {
      options.erase(c.key);
    } else {
      options[c.key] = c.value;
    }
    const auto reply = create("main", options);
    // Stops at the first accepted row, because the next check reads the error, which only a
    // refused reply has.
    ASSERT_FALSE(reply.ok()) << c.name;
    EXPECT_THAT(reply.error(), HasSubstr(c.text)) << c.name;
    EXPECT_EQ(fake_.window("person-call"), nullptr) << c.name;
  }
  // Goes round create(), which would add the `options` key that has to be missing here.
  const auto no_options =
      call<framework::WebviewCommandsPlugin>("main", "create_webview_window", Json::object());
  ASSERT_FALSE(no_options.ok());
  EXPECT_THAT(no_options.error(), HasSubstr("missing required key options"));
}

TEST_F(WebviewWindowTest, ADuplicateLabelIsRefusedWithATextAndTheWindowStays) {
  ASSERT_TRUE(create("main", kIncomingCallWindow).ok());
  auto* first = fake_.window("person-call");
  const auto again = create("main", kIncomingCallWindow);
  ASSERT_FALSE(again.ok());
  EXPECT_EQ(again.error(), "a window with the label `person-call` already exists");
  // Comparing pointers shows that the first window was kept, not replaced by a new one under the
  // same label.
  EXPECT_EQ(fake_.window("person-call"), first);
  // The fixture opened main without this command, and a second main is refused as well.
  EXPECT_FALSE(create("main", {{"label", "main"}, {"url", "/"}}).ok());
}

TEST_F(WebviewWindowTest, OnlyMainOpensWindows) {
  ASSERT_TRUE(create("main", kIncomingCallWindow).ok());
  Json options = kIncomingCallWindow;
  // A fresh label rules out the duplicate check as the reason for the refusal.
  options["label"] = "group-call";
  const auto reply = create("person-call", options);
  ASSERT_FALSE(reply.ok());
  EXPECT_EQ(reply.error(), "Command plugin:webview|create_webview_window not allowed by ACL");
  EXPECT_EQ(fake_.window("group-call"), nullptr);
}

TEST_F(WebviewWindowTest, ADestroyedWindowIsAnnouncedToTheListeningPagesOnly) {
  fake_.open("person-call");
  fake_.open("group-call");
  listen("main", framework::kWindowDestroyedEvent);
  fake_.window("main")->scripts.clear();
  fake_.window("group-call")->scripts.clear();
  destroyed("person-call");
  EXPECT_THAT(fake_.window("main")->scripts,
              ElementsAre(framework::page_event_script(framework::kWindowDestroyedEvent,
                                                       {{"label", "person-call"}})));
  // This window is open but never listened, so being open is not enough to receive the event.
  EXPECT_THAT(fake_.window("group-call")->scripts, IsEmpty());
  // The native ringtone stop runs as before.
  EXPECT_EQ(stops_, 1);
}

TEST_F(WebviewWindowTest, ALostPageIsAnnouncedToTheListeningPagesAndStopsTheRingtone) {
  fake_.open("person-call");
  fake_.open("group-call");
  listen("main", framework::kWindowPageLostEvent);
  // Listens to a different event on purpose: the lost page must not reach it, which shows that
  // delivery goes by event name and not merely by having some listener.
  listen("group-call", framework::kWindowDestroyedEvent);
  fake_.window("main")->scripts.clear();
  fake_.window("group-call")->scripts.clear();
  fake_.window_event("person-call", WindowEventKind::PageLost);
  EXPECT_THAT(fake_.window("main")->scripts,
              ElementsAre(framework::page_event_script(framework::kWindowPageLostEvent,
                                                       {{"label", "person-call"}})));
  EXPECT_THAT(fake_.window("group-call")->scripts, IsEmpty());
  EXPECT_EQ(stops_, 1);
}

// Covers both forms of `unlisten`: by one event name, and with `all`, which drops whatever the
// page still had.
TEST_F(WebviewWindowTest, APageThatStoppedListeningHearsNothing) {
  fake_.open("person-call");
  listen("main", framework::kWindowDestroyedEvent);
  ASSERT_TRUE(call<framework::EventListenersPlugin>("main", "unlisten",
                                                    {{"event", framework::kWindowDestroyedEvent}})
                  .ok());
  listen("main", "other");
  // A reloaded page starts from nothing.
  ASSERT_TRUE(call<framework::EventListenersPlugin>("main", "unlisten", {{"all", true}}).ok());
  // Asks the plugin itself, since nothing in this test sends the event `other`.
  const auto* plugin = fake_.app->plugin<framework::EventListenersPlugin>();
  EXPECT_FALSE(plugin->listens("main", "other"));
  fake_.window("main")->scripts.clear();
  destroyed("person-call");
  EXPECT_THAT(fake_.window("main")->scripts, IsEmpty());
}

TEST_F(WebviewWindowTest, ListeningNeedsAShortEventName) {
  // One byte over the limit, the shortest name that must be refused.
  const auto reply = call<framework::EventListenersPlugin>(
      "main", "listen", {{"event", std::string(framework::kMaxEventNameBytes + 1, 'e')}});
  ASSERT_FALSE(reply.ok());
  EXPECT_EQ(reply.error(), framework::kEventNameTooLong);
  EXPECT_FALSE(call<framework::EventListenersPlugin>("main", "listen", Json::object()).ok());
}

TEST_F(WebviewWindowTest, ACloseRequestIsHeldForTheWindowsOwnListeningPage) {
  struct Case {
    const char* name;
    const char* listener;  // the window whose page listens, or none
    bool held;
  };
  const Case cases[] = {
      {"own page listens", "person-call", true},
      {"only another page listens", "main", false},
      {"nobody listens", nullptr, false},
  };
  for (const auto& c : cases) {
    // Starts each row afresh, as a row may destroy the window, leave a listener registered or
    // raise stops_, which has to be exactly 1 at the end of the row.
    SetUp();
    fake_.open("person-call");
    if (c.listener != nullptr) listen(c.listener, framework::kWindowCloseRequestedEvent);
    auto* window = fake_.window("person-call");
    window->scripts.clear();
    ASSERT_TRUE(window->close().ok()) << c.name;
    // A held close leaves the window standing for its page to decide; otherwise the close goes
    // through at once. With main as the listener, held is false and destroyed must be true.
    EXPECT_EQ(window->destroyed, !c.held) << c.name;
    if (c.held) {
      // The payload is empty, unlike that of the destroyed event, which carries a label: the page
      // is being told about its own window.
      EXPECT_THAT(window->scripts, ElementsAre(framework::page_event_script(
                                       framework::kWindowCloseRequestedEvent, Json::object())))
          << c.name;
    } else {
      EXPECT_THAT(window->scripts, IsEmpty()) << c.name;
    }
    // Held or not, the ringtone stops on the close request.
    EXPECT_EQ(stops_, 1) << c.name;
  }
}

TEST_F(WebviewWindowTest, ACloseWhileTheWindowsPageIsGoneClosesTheWindow) {
  fake_.open("person-call");
  listen("person-call", framework::kWindowCloseRequestedEvent);
  listen("person-call", framework::kQuitRequestedEvent);
  listen("main", framework::kWindowDestroyedEvent);
  auto* window = fake_.window("person-call");
  // Its engine process ended; a new page is on its way.
  fake_.window_event("person-call", WindowEventKind::PageGone);
  // Losing the page drops that window's listeners and leaves main's in place. Had they stayed, the
  // close below would be held for an answer that no page could give.
  const auto* plugin = fake_.app->plugin<framework::EventListenersPlugin>();
  EXPECT_FALSE(plugin->listens("person-call", framework::kWindowCloseRequestedEvent));
  EXPECT_FALSE(plugin->listens("person-call", framework::kQuitRequestedEvent));
  EXPECT_TRUE(plugin->listens("main", framework::kWindowDestroyedEvent));
  window->scripts.clear();
  fake_.window("main")->scripts.clear();

  ASSERT_TRUE(window->close().ok());
  EXPECT_TRUE(window->destroyed) << "the close went to a page that is not there";
  // The fake keeps the object of a destroyed window, so its fields can still be read here.
  EXPECT_THAT(window->scripts, IsEmpty());
  // The main window hears of it and ends the call the window held.
  destroyed("person-call");
  EXPECT_THAT(fake_.window("main")->scripts,
              ElementsAre(framework::page_event_script(framework::kWindowDestroyedEvent,
                                                       {{"label", "person-call"}})));
}

TEST_F(WebviewWindowTest, APageThatCameBackHoldsTheCloseAgain) {
  fake_.open("person-call");
  listen("person-call", framework::kWindowCloseRequestedEvent);
  auto* window = fake_.window("person-call");
  fake_.window_event("person-call", WindowEventKind::PageGone);
  // The new page starts from nothing and listens anew.
  ASSERT_TRUE(
      call<framework::EventListenersPlugin>("person-call", "unlisten", {{"all", true}}).ok());
  // The earlier PageGone had already dropped this listener; without listening again, the close
  // below would destroy the window.
  listen("person-call", framework::kWindowCloseRequestedEvent);
  ASSERT_TRUE(window->close().ok());
  EXPECT_FALSE(window->destroyed);
}

TEST_F(WebviewWindowTest, MainsCloseOfTheCallWindowTakesTheSameRoad) {
  fake_.open("person-call");
  listen("person-call", framework::kWindowCloseRequestedEvent);
  const auto reply =
      call<framework::WindowCommandsPlugin>("main", "close", {{"label", "person-call"}});
  ASSERT_TRUE(reply.ok());
  auto* window = fake_.window("person-call");
  // The ok reply to main means that the close was requested, not that the window is gone.
  EXPECT_FALSE(window->destroyed);
  // The page lets it go by destroying its own window.
  ASSERT_TRUE(call<framework::WindowCommandsPlugin>("person-call", "destroy", Json::object()).ok());
  // `destroy` is not held as `close` is: the page's close listener is still registered, yet the
  // window goes.
  EXPECT_TRUE(window->destroyed);
}

}  // namespace
}  // namespace tavlo
