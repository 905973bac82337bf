// The core "window" service: window commands act on the calling window (or the one named by
// `label`), and every page learns of its window's resizes.

#include "framework/window_commands.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>

#include "framework/page_bridge.hpp"
#include "lib/tray.hpp"
#include "lib/window_events.hpp"
#include "support/fake_app.hpp"

namespace tavlo {
namespace {

using framework::Json;
using framework::WindowEventKind;
using ::testing::Contains;
using ::testing::ElementsAre;
using testing::FakeApp;
using testing::FakeAppOptions;
using ::testing::IsEmpty;
using testing::make_fake_app;

// Runs window commands as a chosen caller against fake windows and checks the reply, the native
// calls recorded and the window's state. SetUp installs the shell's listener, the program's
// capabilities and a tray icon, opens main and person-call, and then clears their calls so that
// tests can compare whole lists. call() goes straight to the plugin, so a refusal seen through it
// comes from the command's own check of its target. A later test without the fixture sends
// commands through dispatch instead, where the calling window's grants count too.
class WindowCommandsTest : public ::testing::Test {
 protected:
  // A fatal failure here, such as a tray that cannot be set up, keeps the test body from running.
  void SetUp() override {
    // The shell's own listener too, so that closing main behaves as in the program.
    auto options = FakeAppOptions::listener(window_event_listener({}));
    // The program's window reach: which window's page may act on which other windows.
    options.capabilities = testing::application_capabilities();
    fake_ = make_fake_app(std::move(options));
    // A tray icon a host shows: closing main then hides it rather than quitting.
    ASSERT_TRUE(setup_tray(*fake_.app).ok());
    for (const auto* label : {"main", "person-call"}) {
      fake_.open(label);
      fake_.window(label)->calls.clear();
    }
  }

  // Calls the command as the window `caller` would, past the grants.
  framework::Reply call(std::string_view caller, std::string_view command,
                        Json args = Json::object()) {
    auto reply = fake_.invoke<framework::WindowCommandsPlugin>(caller, command, std::move(args));
    // Catches a command that never replied, which a test expecting a refusal could otherwise take
    // for one. It is an EXPECT because ASSERT cannot be used in a function that returns a value.
    EXPECT_TRUE(reply.ok() || reply.error() != "unanswered") << command << " was never answered";
    return reply;
  }

  FakeApp fake_;
};

TEST_F(WindowCommandsTest, EachCommandActsOnTheCallingWindow) {
  struct Case {
    const char* command;
    Json args;
    const char* native_call;
  };
  // The rows share one window. `destroy` comes last, and the fullscreen state set by an earlier
  // row is read after the loop.
  const Case cases[] = {
      {"minimize", Json::object(), "minimize"},
      {"unminimize", Json::object(), "unminimize"},
      {"maximize", Json::object(), "maximize"},
      {"unmaximize", Json::object(), "unmaximize"},
      {"show", Json::object(), "show"},
      {"hide", Json::object(), "hide"},
      {"set_focus", Json::object(), "set_focus"},
      {"start_dragging", Json::object(), "start_dragging"},
      {"request_user_attention", {{"value", "Critical"}}, "request_user_attention"},
      {"set_fullscreen", {{"value", true}}, "set_fullscreen"},
      {"set_always_on_top", {{"value", false}}, "set_always_on_top"},
      {"destroy", Json::object(), "destroy"},
  };
  for (const auto& c : cases) {
    auto* caller = fake_.window("person-call");
    // Cleared for each row, so that the exact match below sees one command's calls.
    caller->calls.clear();
    const auto reply = call("person-call", c.command, c.args);
    ASSERT_TRUE(reply.ok()) << c.command << ": " << reply.error();
    // A command with nothing to report still answers, with a JSON null.
    EXPECT_EQ(reply.value(), nullptr) << c.command;
    EXPECT_THAT(caller->calls, ElementsAre(c.native_call)) << c.command;
  }
  EXPECT_THAT(fake_.window("main")->calls, IsEmpty());
  // The state can be read although the last row destroyed the window, since the fake keeps its
  // object.
  EXPECT_TRUE(fake_.window("person-call")->state.fullscreen);
}

TEST_F(WindowCommandsTest, ToggleMaximizeFlipsTheStateAndIsMaximizedReadsIt) {
  // Both names must act alike. Each pass toggles twice and so ends unmaximized, which is where the
  // next pass has to begin.
  for (const auto* toggle : {"toggle_maximize", "internal_toggle_maximize"}) {
    EXPECT_EQ(call("main", "is_maximized").value(), false);
    ASSERT_TRUE(call("main", toggle).ok());
    EXPECT_EQ(call("main", "is_maximized").value(), true);
    ASSERT_TRUE(call("main", toggle).ok());
    EXPECT_EQ(call("main", "is_maximized").value(), false);
  }
  // Two names with two toggles each give four calls; the `is_maximized` queries in between record
  // none.
  EXPECT_THAT(fake_.window("main")->calls,
              ElementsAre("maximize", "unmaximize", "maximize", "unmaximize"));
}

TEST_F(WindowCommandsTest, QueriesAnswerTheWindowsState) {
  auto* main = fake_.window("main");
  // The state is set on the fake directly, so the answers must come from the window and not from
  // commands run earlier.
  main->state.minimized = true;
  main->state.focused = false;
  EXPECT_EQ(call("main", "is_minimized").value(), true);
  EXPECT_EQ(call("main", "is_visible").value(), true);
  EXPECT_EQ(call("main", "is_focused").value(), false);
  EXPECT_EQ(call("main", "is_fullscreen").value(), false);
  EXPECT_EQ(call("main", "get_all_windows").value(), Json({"main", "person-call"}));
}

TEST_F(WindowCommandsTest, CloseOfMainGoesThroughTheCloseRequestAndOnlyHidesIt) {
  ASSERT_TRUE(call("main", "close").ok());
  auto* main = fake_.window("main");
  EXPECT_FALSE(main->destroyed);
  EXPECT_FALSE(main->state.visible);
  // The native close comes first; the shell's listener then holds it and hides the window instead,
  // which depends on the tray icon from SetUp.
  EXPECT_THAT(main->calls, ElementsAre("close", "hide"));
  // The hidden window still exists and goes on answering commands.
  EXPECT_EQ(call("main", "is_visible").value(), false);
}

TEST_F(WindowCommandsTest, ALabelArgumentNamesAnotherWindow) {
  ASSERT_TRUE(call("main", "set_focus", {{"label", "person-call"}}).ok());
  EXPECT_THAT(fake_.window("person-call")->calls, ElementsAre("set_focus"));
  EXPECT_THAT(fake_.window("main")->calls, IsEmpty());

  // Main may show a window of this label, but none is open, so the answer is `window not found`
  // and not the refusal by grant.
  const auto missing = call("main", "show", {{"label", "group-call"}});
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(), "window not found");
}

// The grant is checked for the calling window, so the command's target must be checked too: a
// call window could otherwise make main fullscreen, keep it on top or destroy it.
TEST_F(WindowCommandsTest, ACallWindowCannotActOnMainThroughTheLabelArgument) {
  // A second call window lets the table try one call window against another, besides call window
  // against main.
  fake_.open("group-call");
  struct Case {
    const char* caller;
    const char* target;
    const char* command;
    // Null means that the command is sent without a `value` argument.
    Json value;
    bool allowed;
  };
  const Json none;
  // The rows run in order in one application. One of them lets group-call destroy itself, and
  // main's later rows on that label still succeed because the fake keeps the window.
  const Case cases[] = {
      // A call window acts on itself alone.
      {"person-call", "main", "set_fullscreen", true, false},
      {"person-call", "main", "set_always_on_top", true, false},
      {"person-call", "main", "destroy", none, false},
      {"person-call", "main", "close", none, false},
      {"person-call", "main", "hide", none, false},
      {"person-call", "main", "show", none, false},
      {"person-call", "main", "set_focus", none, false},
      {"person-call", "main", "is_visible", none, false},
      {"group-call", "main", "minimize", none, false},
      {"group-call", "main", "request_user_attention", "Critical", false},
      {"group-call", "person-call", "destroy", none, false},
      {"group-call", "person-call", "show", none, false},
      {"person-call", "group-call", "close", none, false},
      {"person-call", "person-call", "set_fullscreen", true, true},
      {"group-call", "group-call", "destroy", none, true},
      // Main looks after the call windows it opens, and does nothing else to them.
      {"main", "person-call", "show", none, true},
      {"main", "group-call", "set_focus", none, true},
      {"main", "person-call", "is_visible", none, true},
      {"main", "group-call", "close", none, true},
      {"main", "person-call", "set_fullscreen", true, false},
      {"main", "person-call", "set_always_on_top", true, false},
      {"main", "group-call", "destroy", none, false},
      {"main", "person-call", "hide", none, false},
      {"main", "person-call", "minimize", none, false},
      {"main", "group-call", "maximize", none, false},
      {"main", "main", "minimize", none, true},
      // Only the exact label of a window counts.
      {"main", "", "show", none, false},
      {"main", "Person-call", "show", none, false},
      {"main", "person-call ", "show", none, false},
  };
  for (const auto& c : cases) {
    // All three are cleared, as a refused command must leave no trace on any of them, whether
    // caller, target or bystander.
    for (const auto* label : {"main", "person-call", "group-call"}) {
      fake_.window(label)->calls.clear();
    }
    Json args = {{"label", c.target}};
    if (!c.value.is_null()) args["value"] = c.value;
    const auto reply = call(c.caller, c.command, args);
    const std::string what = std::string(c.caller) + " -> " + c.target + " " + c.command;
    EXPECT_EQ(reply.ok(), c.allowed) << what;
    // Holds the rule function to the same table as the command, so that the two must agree on each
    // row.
    EXPECT_EQ(
        framework::may_act_on(testing::application_capabilities(), c.caller, c.target, c.command),
        c.allowed)
        << what;
    if (!c.allowed) {
      // The text is the same whichever target was refused. Even labels that match no window, such
      // as an empty one or `Person-call`, get it rather than `window not found`.
      EXPECT_EQ(reply.error(),
                "Command plugin:window|" + std::string(c.command) + " not allowed by ACL")
          << what;
      for (const auto* label : {"main", "person-call", "group-call"}) {
        EXPECT_THAT(fake_.window(label)->calls, IsEmpty()) << what;
      }
    }
  }
  // Looks at the lasting state as well as the recorded calls: after all the rows, main is neither
  // fullscreen nor destroyed.
  EXPECT_FALSE(fake_.window("main")->state.fullscreen);
  EXPECT_FALSE(fake_.window("main")->destroyed);
}

TEST_F(WindowCommandsTest, BadArgumentsAndNativeFailuresComeBackAsTexts) {
  struct Case {
    const char* command;
    Json args;
    const char* error;
  };
  // Three ways to go wrong: a required key is missing, `value` has the wrong type, or `label` has
  // the wrong type. Each text names the argument and the command, and a type error also says what
  // was found, as in integer `5`.
  const Case cases[] = {
      {"set_fullscreen", Json::object(),
       "invalid args `value` for command `set_fullscreen`: command set_fullscreen missing required "
       "key value"},
      {"set_always_on_top",
       {{"value", "yes"}},
       "invalid args `value` for command `set_always_on_top`: invalid type: string \"yes\", "
       "expected a boolean"},
      {"minimize",
       {{"label", 5}},
       "invalid args `label` for command `minimize`: invalid type: integer `5`, expected a "
       "string"},
  };
  for (const auto& c : cases) {
    const auto reply = call("main", c.command, c.args);
    ASSERT_FALSE(reply.ok()) << c.command;
    EXPECT_EQ(reply.error(), c.error);
  }
  // Arguments are checked before the window is touched, so the bad ones lead to no native call.
  EXPECT_THAT(fake_.window("main")->calls, IsEmpty());

  // Set after the table, because from here on the fake window's operations fail; the window's own
  // error text must reach the page.
  fake_.window("main")->fail_operations = true;
  const auto failed = call("main", "minimize");
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error(), "minimize failed");
  // A command name the service does not know still gets an answer.
  EXPECT_EQ(call("main", "no_such_command").error(), "unknown");
}

TEST_F(WindowCommandsTest, APageHearsOfEachResizeButNotOfMoves) {
  auto* main = fake_.window("main");
  const auto resized = framework::page_event_script("window-resized", nullptr);
  // Calls the handler the platform was given directly, so the test decides which events arrive and
  // what state the window has at that moment.
  const auto send = [&](WindowEventKind kind) {
    fake_.platform->setup.on_window_event(*main, framework::WindowEvent{kind, {}});
  };
  main->scripts.clear();
  // The first report is passed on, though the test has changed no size before it.
  send(WindowEventKind::Resized);
  EXPECT_THAT(main->scripts, ElementsAre(resized));

  main->state.position = {40, 40};  // a move reports the same size again
  send(WindowEventKind::Resized);
  send(WindowEventKind::Moved);
  // Still the one script from before: neither a repeated report with an unchanged size nor a move
  // adds another.
  EXPECT_EQ(main->scripts.size(), 1U);

  // A new width brings the count to two. Maximizing then brings it to three although width and
  // height stay as they were, so the maximized state counts as a change too.
  main->state.width += 10;
  send(WindowEventKind::Resized);
  main->state.maximized = true;
  send(WindowEventKind::Resized);
  EXPECT_EQ(main->scripts.size(), 3U);
  // The event goes to the page of the resized window alone.
  EXPECT_THAT(fake_.window("person-call")->scripts, IsEmpty());
}

// Builds the application with the Builder and the generated context instead of the fixture's
// options, and sends full command keys through dispatch, as pages do.
TEST(WindowCommands, PagesReachThemThroughTheirGrants) {
  // A borrowed pointer, null until the factory runs. The application takes ownership of the
  // platform, so this must not be used after the application is gone.
  testing::FakePlatform* platform = nullptr;
  framework::Builder builder([&platform] {
    auto made = std::make_unique<testing::FakePlatform>();
    platform = made.get();
    return made;
  });
  builder.on_window_event(window_event_listener({}));
  auto built = builder.build(build_generated_context(generated_asset_descriptor()));
  ASSERT_TRUE(built.ok()) << built.error();
  auto& app = *built.value();
  ASSERT_TRUE(setup_tray(app).ok());
  for (const auto* label : {"main", "person-call"}) {
    framework::WindowConfig config;
    config.label = label;
    ASSERT_TRUE(app.create_window(config).ok());
    platform->fake(label)->calls.clear();
  }
  const auto call = [&](std::string_view label, std::string_view key) {
    // Stays empty if the responder is not called before dispatch returns, and the caller then gets
    // `unanswered`. The responder writes into this local, so a later answer would have nowhere to
    // go.
    std::optional<framework::Reply> reply;
    app.dispatch({std::string(label), "tavlo://localhost", std::string(key), Json::object()},
                 framework::Responder([&](framework::Reply r) { reply = std::move(r); }));
    return reply.value_or(framework::Reply(Failure{"unanswered"}));
  };

  EXPECT_TRUE(call("main", "plugin:window|minimize").ok());
  EXPECT_TRUE(call("main", "plugin:window|start_dragging").ok());
  EXPECT_TRUE(call("main", "plugin:window|internal_toggle_maximize").ok());
  EXPECT_EQ(call("main", "plugin:window|is_maximized").value(), true);
  EXPECT_TRUE(call("main", "plugin:window|close").ok());
  // The toggle shows up as `maximize`, the `is_maximized` query leaves nothing, and `close` is
  // followed by the listener's `hide`.
  EXPECT_THAT(platform->fake("main")->calls,
              ElementsAre("minimize", "start_dragging", "maximize", "close", "hide"));

  // Through the fixture's call() the same window may minimize itself; here its grants refuse the
  // command before it runs.
  EXPECT_EQ(call("person-call", "plugin:window|minimize").error(),
            "Command plugin:window|minimize not allowed by ACL");
  // Main is refused this even for its own window, since the request names no other label.
  EXPECT_EQ(call("main", "plugin:window|set_fullscreen").error(),
            "Command plugin:window|set_fullscreen not allowed by ACL");
  EXPECT_TRUE(call("person-call", "plugin:window|set_focus").ok());
  // The refused minimize above left no native call behind.
  EXPECT_THAT(platform->fake("person-call")->calls, ElementsAre("set_focus"));
}

TEST(WindowCommands, EveryPageGetsTheDragRegionScript) {
  auto fake = make_fake_app();
  // The script is registered with the platform at setup, not per window. Contains allows for other
  // scripts in the list.
  EXPECT_THAT(fake.platform->setup.init_scripts, Contains(framework::drag_region_script()));
  EXPECT_THAT(framework::drag_region_script(), ::testing::HasSubstr("\"data-tavlo-drag-region\""));
}

}  // namespace
}  // namespace tavlo
