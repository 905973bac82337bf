// Desktop notifications as the pages meet them: permission answers, what reaches the notifier,
// and a click that brings the sender's window back and hands the action to listening pages.

#include "framework/notification.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/app.hpp"
#include "framework/context.hpp"
#include "framework/page_bridge.hpp"
#include "support/fake_notifier.hpp"
#include "support/fake_platform.hpp"

namespace tavlo {
namespace {

using framework::Json;
using framework::NotificationPermission;
using framework::NotificationSound;
using framework::Reply;
using ::testing::ElementsAre;
using testing::FakeNotifier;
using testing::FakePlatform;
using testing::FakeWindow;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// The notification a new message raises, with every field the web client sends.
Json message_options(std::string_view conversation) {
  // `extra` is the part the tests meet again, in the script a click sends to the page. The
  // conversation also stands in `group`, but the tests follow it through `extra`.
  return {{"title", "Dilnoza"},
          {"body", "Ertaga soat 10 da uchrashamiz"},
          {"largeBody", "Ertaga soat 10 da uchrashamiz"},
          {"summary", "Tavlo xabari"},
          {"group", conversation},
          {"autoCancel", true},
          {"extra", {{"conversationId", conversation}}}};
}

// Runs the notification plugin inside a built application whose platform and notifier are fakes.
// Commands enter through `dispatch` as a page would send them, the notifier records what was
// shown, and a click made on it comes back as window calls and scripts on the fake windows.
class NotificationTest : public ::testing::Test {
 protected:
  // Each test starts with a working notifier; one that needs another calls `build` again, which
  // replaces the application and its platform.
  void SetUp() override { build(notifier_); }

  // Builds the application around the given notifier, which may be null, and opens the two windows
  // the tests look at. A failed assertion in here returns from this helper only, so a test that
  // calls it directly still runs on.
  void build(std::shared_ptr<framework::Notifier> notifier) {
    framework::Builder builder([this] {
      auto platform = std::make_unique<FakePlatform>();
      // The builder creates and takes over the platform, so this is the one moment to keep a
      // pointer to it. The pointer is borrowed, and a second `build` points it at the new
      // platform.
      platform_ = platform.get();
      return platform;
    });
    builder.plugin(std::make_unique<framework::NotificationPlugin>(std::move(notifier)));
    auto app = builder.build(build_generated_context(generated_asset_descriptor()));
    ASSERT_TRUE(app.ok()) << app.error();
    app_ = std::move(app.value());
    for (const auto* label : {"main", "person-call"}) {
      framework::WindowConfig config;
      config.label = label;
      config.page = "index.html";
      config.visible = false;
      ASSERT_TRUE(app_->create_window(config).ok());
      // Creating a window may leave calls in its record; they are cleared so that later checks see
      // just what a test or a click caused.
      window(label)->calls.clear();
    }
  }

  FakeWindow* window(std::string_view label) const { return platform_->fake(label); }

  // As the page of `caller` sends it, through the grants.
  Reply call(std::string_view command, Json args = Json::object(),
             std::string_view caller = "main") {
    // The responder writes into this local by reference, so the command has to answer before
    // `dispatch` returns.
    std::optional<Reply> reply;
    app_->dispatch({std::string(caller), std::string(framework::kAppOrigin),
                    "plugin:notification|" + std::string(command), std::move(args)},
                   framework::Responder([&](Reply r) { reply = std::move(r); }));
    EXPECT_TRUE(reply.has_value()) << command << " was never answered";
    // An unanswered command becomes an ordinary failure, so the caller can go on and fail on its
    // own check instead of reading an empty optional.
    return reply.value_or(Reply(Failure{"unanswered"}));
  }

  Reply notify(Json options, std::string_view caller = "main") {
    return call("notify", {{"options", std::move(options)}}, caller);
  }

  // Builds the expected script with the framework's own function, so the tests compare id and
  // extra without repeating the script's wording. `extra` is an empty object when the notification
  // carried none or was forgotten.
  static std::string action_script(std::int32_t id, Json extra) {
    return framework::page_event_script(
        framework::kNotificationActionEvent,
        {{"id", id}, {"actionId", "default"}, {"extra", std::move(extra)}});
  }

  // Shared with the plugin, so a test can change its answers or read its records while the
  // application runs.
  std::shared_ptr<FakeNotifier> notifier_ = std::make_shared<FakeNotifier>();
  FakePlatform* platform_ = nullptr;
  std::unique_ptr<framework::App> app_;
};

TEST_F(NotificationTest, PermissionAnswersFollowTheNotifier) {
  struct Case {
    NotificationPermission granted;
    std::optional<NotificationPermission> answer_to_request;
    bool is_granted;
    const char* state;
    const char* requested;
  };
  // An answer to the request is given just for the undecided state. For the two settled states the
  // request has to return what already holds.
  const Case cases[] = {
      {NotificationPermission::Granted, std::nullopt, true, "granted", "granted"},
      {NotificationPermission::Prompt, NotificationPermission::Granted, false, "prompt", "granted"},
      {NotificationPermission::Prompt, NotificationPermission::Denied, false, "prompt", "denied"},
      {NotificationPermission::Denied, std::nullopt, false, "denied", "denied"},
  };
  for (const auto& c : cases) {
    // The notifier changes under a running application, so an answer remembered from an earlier
    // row would fail here: after "granted" in the second row, the third expects "prompt" again.
    notifier_->granted = c.granted;
    notifier_->answer_to_request = c.answer_to_request;
    EXPECT_EQ(call("is_permission_granted").value(), Json(c.is_granted)) << c.state;
    EXPECT_EQ(call("permission_state").value(), Json(c.state));
    EXPECT_EQ(call("check_permissions").value(), Json({{"display", c.state}}));
    // Asked last, so that the three queries before it see the state as it was before the user
    // answered.
    EXPECT_EQ(call("request_permission").value(), Json(c.requested)) << c.state;
  }
}

TEST_F(NotificationTest, WithoutANotifierPermissionIsDeniedAndNotificationsFail) {
  // A null notifier is a supported setup: the application still builds, and the lack shows in the
  // replies to the commands.
  build(nullptr);
  EXPECT_EQ(call("is_permission_granted").value(), Json(false));
  EXPECT_EQ(call("request_permission").value(), Json("denied"));
  const auto sent = notify(message_options("c1"));
  ASSERT_FALSE(sent.ok());
  EXPECT_EQ(sent.error(), framework::kNoNotifierText);
}

TEST_F(NotificationTest, ANotifierThatCannotStartDeniesAndReportsWhy) {
  auto broken = std::make_shared<FakeNotifier>();
  // Set before `build`, because the notifier is opened while the application is built.
  broken->open_failure = "no session bus";
  build(broken);
  EXPECT_EQ(call("is_permission_granted").value(), Json(false));
  EXPECT_EQ(call("request_permission").value(), Json("denied"));
  // The request was denied without asking a notifier that never opened.
  EXPECT_EQ(broken->permission_requests, 0);
  const auto sent = notify(message_options("c1"));
  ASSERT_FALSE(sent.ok());
  EXPECT_EQ(sent.error(), "no session bus");
}

// No command is sent here: the identity must already have arrived when the application was built.
TEST_F(NotificationTest, TheNotifierIsOpenedWithTheApplicationsIdentity) {
  EXPECT_EQ(notifier_->setup.application_name, "Tavlo");
  EXPECT_EQ(notifier_->setup.application_id, "uz.tavlo.desktop");
  EXPECT_GT(notifier_->setup.image.width, 0U);
}

TEST_F(NotificationTest, AMessageNotificationShowsTitleAndBodyAndKeepsExtraInside) {
  const auto sent = notify(message_options("c1"));
  ASSERT_TRUE(sent.ok()) << sent.error();
  EXPECT_EQ(sent.value(), Json(nullptr));
  ASSERT_EQ(notifier_->history.size(), 1U);
  const auto& shown = notifier_->history.front();
  EXPECT_EQ(shown.title, "Dilnoza");
  EXPECT_EQ(shown.body, "Ertaga soat 10 da uchrashamiz");
  EXPECT_EQ(shown.icon, "");
  EXPECT_EQ(shown.sound, NotificationSound::Default);
  // The list names notifications by id alone; title, body and `extra` are not handed back to the
  // page. For id 1 the expected text is [{"id":1}].
  EXPECT_EQ(call("get_active").value(),
            Json::parse(R"([{"id":)" + std::to_string(shown.id) + "}]"));
}

TEST_F(NotificationTest, OptionalFieldsFillTheNotification) {
  struct Case {
    Json options;
    const char* title;
    const char* body;
    const char* icon;
    NotificationSound sound;
  };
  // The rows fix the fallbacks: a missing or null title becomes "Tavlo", `largeBody` stands in
  // when there is no `body`, and an absent icon or body stays empty.
  const Case cases[] = {
      // The call window's notification: a title and a body only.
      {{{"title", "Aziz"}, {"body", "Kiruvchi qo'ng'iroq"}},
       "Aziz",
       "Kiruvchi qo'ng'iroq",
       "",
       NotificationSound::Default},
      {{{"largeBody", "faqat uzun matn"}},
       "Tavlo",
       "faqat uzun matn",
       "",
       NotificationSound::Default},
      {{{"title", nullptr}, {"icon", "/usr/share/icons/x.png"}, {"silent", true}},
       "Tavlo",
       "",
       "/usr/share/icons/x.png",
       NotificationSound::Silent},
  };
  for (const auto& c : cases) {
    // Emptied for each row, so the single entry checked below belongs to this row.
    notifier_->history.clear();
    ASSERT_TRUE(notify(c.options).ok()) << c.options;
    ASSERT_EQ(notifier_->history.size(), 1U);
    const auto& shown = notifier_->history.front();
    EXPECT_EQ(shown.title, c.title) << c.options;
    EXPECT_EQ(shown.body, c.body) << c.options;
    EXPECT_EQ(shown.icon, c.icon) << c.options;
    EXPECT_EQ(shown.sound, c.sound) << c.options;
  }
}

TEST_F(NotificationTest, MalformedOptionsAreRefusedBeforeAnythingIsShown) {
  struct Case {
    Json args;
    const char* expected;
  };
  // The `id` rows cover a wrong type and a wrong range: 4294967296 is 2 to the power of 32, which
  // would turn into 0 if it were simply cut to 32 bits.
  const Case cases[] = {
      {Json::object(),
       "invalid args `options` for command `notify`: command notify missing required key options"},
      {{{"options", "hello"}},
       "invalid args `options` for command `notify`: invalid type: string \"hello\", expected a "
       "map"},
      {{{"options", {{"title", 5}}}}, "invalid args `title` for command `notify`"},
      {{{"options", {{"extra", "c1"}}}}, "invalid args `extra` for command `notify`"},
      {{{"options", {{"id", "7"}}}}, "invalid args `id` for command `notify`"},
      {{{"options", {{"id", 4294967296LL}}}},
       "invalid args `id` for command `notify`: invalid value: integer `4294967296`, expected i32"},
  };
  for (const auto& c : cases) {
    const auto reply = call("notify", c.args);
    ASSERT_FALSE(reply.ok()) << c.args;
    // Compared as a part of the message, since some rows name just the argument at fault and leave
    // the remaining text open.
    EXPECT_THAT(reply.error(), HasSubstr(c.expected));
  }
  // Checked once after the loop: none of the malformed calls may have reached the notifier.
  EXPECT_THAT(notifier_->history, IsEmpty());
}

TEST_F(NotificationTest, AFailedShowIsReportedAndNotRemembered) {
  auto options = message_options("c1");
  options["id"] = 7;
  ASSERT_TRUE(notify(options).ok());
  // Set after the first show succeeded, so the second call, again with id 7, is a replacement that
  // fails.
  notifier_->show_failure = "could not show the notification: server gone";
  // A replacement that fails leaves no trace of the one it was to replace either.
  const auto sent = notify(options);
  ASSERT_FALSE(sent.ok());
  EXPECT_EQ(sent.error(), "could not show the notification: server gone");
  EXPECT_EQ(call("get_active").value(), Json::array());
}

TEST_F(NotificationTest, AClickBringsMainBackAndHandsTheActionToItsListeningPage) {
  const auto listener = call("register_listener", {{"event", "actionPerformed"}});
  ASSERT_TRUE(listener.ok()) << listener.error();
  // This number is what `remove_listener` later takes as its `id`.
  EXPECT_TRUE(listener.value().is_number_unsigned());
  // Puts the window in the state the click has to undo. The record is cleared afterwards, or this
  // call would appear among the steps checked below.
  ASSERT_TRUE(window("main")->minimize().ok());
  window("main")->calls.clear();
  ASSERT_TRUE(notify(message_options("c1")).ok());
  const auto id = notifier_->history.back().id;

  notifier_->click(id);

  // The order is part of the check: focus comes last, when the window is already visible and
  // restored.
  EXPECT_THAT(window("main")->calls, ElementsAre("show", "unminimize", "set_focus"));
  EXPECT_TRUE(window("main")->state.visible);
  EXPECT_FALSE(window("main")->state.minimized);
  EXPECT_TRUE(window("main")->state.focused);
  EXPECT_THAT(window("main")->scripts, ElementsAre(action_script(id, {{"conversationId", "c1"}})));
  EXPECT_THAT(window("person-call")->scripts, IsEmpty());
}

TEST_F(NotificationTest, FocusingGoesOnWhenAWindowStepFails) {
  ASSERT_TRUE(notify(message_options("c1")).ok());
  // All three steps are still expected in the record: an error in one must not keep the later ones
  // from being tried.
  window("main")->fail_operations = true;
  notifier_->click(notifier_->history.back().id);
  EXPECT_THAT(window("main")->calls, ElementsAre("show", "unminimize", "set_focus"));
}

TEST_F(NotificationTest, EachListeningWindowHearsAClickOnceWhateverItsRegistrations) {
  ASSERT_TRUE(call("register_listener", {{"event", "actionPerformed"}}).ok());
  ASSERT_TRUE(call("register_listener", {{"event", "actionPerformed"}}).ok());
  // Another event name is not an action listener.
  ASSERT_TRUE(call("register_listener", {{"event", "notification"}}, "person-call").ok());
  ASSERT_TRUE(notify(message_options("c1")).ok());
  notifier_->click(notifier_->history.back().id);
  // Two registrations by one window give one script, since a click is delivered per window and not
  // per registration. Otherwise the page would act twice on a single click.
  EXPECT_EQ(window("main")->scripts.size(), 1U);
  EXPECT_THAT(window("person-call")->scripts, IsEmpty());
}

TEST_F(NotificationTest, RemovedListenersAndDestroyedWindowsHearNothing) {
  const auto first = call("register_listener", {{"event", "actionPerformed"}});
  ASSERT_TRUE(first.ok());
  // Not granted to pages (they stop listening on their side); the shell's own callers may.
  EXPECT_FALSE(call("remove_listener", {{"event", "actionPerformed"}, {"id", first.value()}}).ok());
  // Handed straight to the plugin, past `dispatch` and its grants, which refused the same command
  // from the page just above.
  std::optional<Reply> removed;
  const framework::Invocation removal{
      "remove_listener",
      {{"event", "actionPerformed"}, {"id", first.value()}},
      "main",
      framework::Responder([&](Reply r) { removed = std::move(r); }),
      {}};
  ASSERT_TRUE(app_->plugin<framework::NotificationPlugin>()->handle(*app_, removal));
  ASSERT_TRUE(removed && removed->ok());
  ASSERT_TRUE(call("register_listener", {{"event", "actionPerformed"}}, "person-call").ok());
  // The event is raised by hand through the platform's callback. The fake window stays in place,
  // so its script record can still be read and has to be empty, although the window registered a
  // moment ago.
  platform_->setup.on_window_event(*window("person-call"),
                                   {framework::WindowEventKind::Destroyed, {}});
  ASSERT_TRUE(notify(message_options("c1")).ok());
  notifier_->click(notifier_->history.back().id);
  EXPECT_THAT(window("main")->scripts, IsEmpty());
  EXPECT_THAT(window("person-call")->scripts, IsEmpty());
}

TEST_F(NotificationTest, AClickBringsBackTheWindowThatSentIt) {
  ASSERT_TRUE(call("register_listener", {{"event", "actionPerformed"}}).ok());
  // Sender and listener are different windows here: the call window is the one brought back, while
  // the script goes to `main`, which registered.
  ASSERT_TRUE(notify({{"title", "Aziz"}, {"body", "Kiruvchi qo'ng'iroq"}}, "person-call").ok());
  const auto id = notifier_->history.back().id;
  notifier_->click(id);
  EXPECT_THAT(window("person-call")->calls, ElementsAre("show", "unminimize", "set_focus"));
  EXPECT_THAT(window("main")->calls, IsEmpty());
  // The main window's listener still hears it; without a conversation it opens nothing.
  EXPECT_THAT(window("main")->scripts, ElementsAre(action_script(id, Json::object())));
}

TEST_F(NotificationTest, AClickWhoseSenderIsGoneBringsBackMain) {
  // No "group-call" window exists any more.
  ASSERT_TRUE(notify(message_options("c1"), "group-call").ok());
  // The fixture opened just `main` and `person-call`, so the sender's label finds no window and
  // `main` is brought back in its place.
  notifier_->click(notifier_->history.back().id);
  EXPECT_THAT(window("main")->calls, ElementsAre("show", "unminimize", "set_focus"));
}

TEST_F(NotificationTest, TheSameIdReplacesTheNotificationAndItsExtra) {
  ASSERT_TRUE(call("register_listener", {{"event", "actionPerformed"}}).ok());
  auto first = message_options("c1");
  first["id"] = 7;
  auto second = message_options("c2");
  second["id"] = 7;
  second["body"] = "Yangi xabar";
  ASSERT_TRUE(notify(first).ok());
  ASSERT_TRUE(notify(second).ok());
  // One entry under id 7, not two: the second call took the place of the first.
  ASSERT_EQ(notifier_->shown.size(), 1U);
  EXPECT_EQ(notifier_->shown.at(7).body, "Yangi xabar");
  notifier_->click(7);
  // The click carries "c2". Had the first `extra` been kept, the page would open the wrong
  // conversation.
  EXPECT_THAT(window("main")->scripts, ElementsAre(action_script(7, {{"conversationId", "c2"}})));
}

TEST_F(NotificationTest, GeneratedIdsNeverTakeAnIdStillShown) {
  auto own = message_options("c1");
  // The page takes id 1 itself. A generator that started at 1 without looking would replace this
  // notification; the two that follow must get 2 and 3.
  own["id"] = 1;
  ASSERT_TRUE(notify(own).ok());
  ASSERT_TRUE(notify(message_options("c2")).ok());
  ASSERT_TRUE(notify(message_options("c3")).ok());
  EXPECT_EQ(notifier_->history[1].id, 2);
  EXPECT_EQ(notifier_->history[2].id, 3);
  EXPECT_EQ(notifier_->shown.size(), 3U);
}

TEST_F(NotificationTest, ANotificationTheServerClosedIsNoLongerActive) {
  ASSERT_TRUE(call("register_listener", {{"event", "actionPerformed"}}).ok());
  ASSERT_TRUE(notify(message_options("c1")).ok());
  const auto id = notifier_->history.back().id;
  // The close comes from the server's side, and the plugin forgets the notification together with
  // its `extra`.
  notifier_->dismiss(id);
  EXPECT_EQ(call("get_active").value(), Json::array());
  // A late click still brings the window back, with nothing to open.
  notifier_->click(id);
  EXPECT_THAT(window("main")->scripts, ElementsAre(action_script(id, Json::object())));
}

TEST_F(NotificationTest, CancelAndRemoveActiveWithdrawNotifications) {
  for (const auto id : {11, 12, 13}) {
    auto options = message_options("c");
    options["id"] = id;
    ASSERT_TRUE(notify(options).ok());
  }
  // The two commands take different shapes: `cancel` a list of plain ids, `remove_active` a list
  // of objects with an `id`.
  ASSERT_TRUE(call("cancel", {{"notifications", {11}}}).ok());
  ASSERT_TRUE(call("remove_active", {{"notifications", {{{"id", 12}}}}}).ok());
  // Unknown ids are no failure and reach nobody.
  ASSERT_TRUE(call("cancel", {{"notifications", {99}}}).ok());
  // 99 is absent: an id that is not tracked is dropped before it reaches the notifier.
  EXPECT_THAT(notifier_->closed, ElementsAre(11, 12));
  EXPECT_EQ(call("get_active").value(), Json::parse(R"([{"id":13}])"));

  // An id given as a string is refused and not converted, even though 11 was a real id.
  const auto bad = call("cancel", {{"notifications", {"11"}}});
  ASSERT_FALSE(bad.ok());
  EXPECT_THAT(bad.error(), HasSubstr("invalid args `notifications` for command `cancel`"));
}

TEST_F(NotificationTest, ALongSessionWithdrawsItsOldestNotifications) {
  // `<=` sends one notification more than the limit, just enough to push out a single one.
  for (std::size_t i = 0; i <= framework::kMaxTrackedNotifications; ++i) {
    ASSERT_TRUE(notify(message_options("c")).ok());
  }
  const auto first = notifier_->history.front().id;
  // Exactly one was withdrawn, the first shown. It is closed at the notifier too, not merely
  // forgotten, so none stays on screen untracked.
  EXPECT_THAT(notifier_->closed, ElementsAre(first));
  EXPECT_EQ(call("get_active").value().size(), framework::kMaxTrackedNotifications);
}

TEST_F(NotificationTest, BatchShowsEveryNotification) {
  ASSERT_TRUE(
      call("batch", {{"notifications", {message_options("c1"), message_options("c2")}}}).ok());
  EXPECT_EQ(notifier_->history.size(), 2U);
}

TEST_F(NotificationTest, EveryGrantedCommandAnswersInBothKindsOfWindow) {
  struct Case {
    const char* command;
    Json args;
    Json answer;
  };
  // A null answer is the reply of a command with nothing to return. The channel, pending and
  // action type commands answer although nothing is shown for them.
  const Case cases[] = {
      {"get_pending", Json::object(), Json::array()},
      {"list_channels", Json::object(), Json::array()},
      {"create_channel", {{"id", "messages"}, {"name", "Xabarlar"}}, nullptr},
      {"delete_channel", {{"id", "messages"}}, nullptr},
      {"register_action_types", {{"types", Json::array()}}, nullptr},
      {"show", {{"options", {{"title", "Tavlo"}}}}, nullptr},
      {"is_permission_granted", Json::object(), true},
  };
  // `group-call` has no window in this fixture, yet its commands are answered: the grants go by
  // the caller's label.
  for (const auto* caller : {"main", "person-call", "group-call"}) {
    for (const auto& c : cases) {
      const auto reply = call(c.command, c.args, caller);
      ASSERT_TRUE(reply.ok()) << caller << " " << c.command << ": " << reply.error();
      EXPECT_EQ(reply.value(), c.answer) << caller << " " << c.command;
    }
  }
}

}  // namespace
}  // namespace tavlo
