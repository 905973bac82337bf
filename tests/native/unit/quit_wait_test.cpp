// A quit tells the pages that listen for it and ends the loop once each answered that its
// pending writes reached the shell, or after a bounded wait: a page that never answers, answers
// twice, or is gone cannot keep the program alive or end it twice.

#include "framework/quit_wait.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "framework/event_listeners.hpp"
#include "framework/page_bridge.hpp"
#include "support/fake_app.hpp"

namespace tavlo {
namespace {

using framework::Json;
using framework::QuitWait;
using ::testing::Contains;
using ::testing::ElementsAre;
using testing::FakeApp;
using ::testing::IsEmpty;
using testing::make_fake_app;
using ::testing::Not;

// One step of a quit as the shell sees it.
struct Step {
  enum Kind { Begin, Answer, Expire } kind;
  std::string label;      // the answering page, for Answer
  bool releases = false;  // whether this step lets the process end
};

// One scripted quit: listening holds the labels handed to each Begin, and the steps run in order
// against a single QuitWait, so a later step meets the state the earlier ones left.
struct WaitCase {
  const char* name;
  std::vector<std::string> listening;
  std::vector<Step> steps;
};

// Every row holds exactly one step that releases, which is how the table states that the program
// ends once and not twice. In "two pages, one answers", main's second answer must not stand in for
// person-call, so the release is left to Expire.
TEST(QuitWait, ReleasesExactlyOnceWhateverThePagesDo) {
  const std::vector<WaitCase> cases = {
      {"no page listens", {}, {{Step::Begin, "", true}, {Step::Expire, "", false}}},
      {"the page answers",
       {"main"},
       {{Step::Begin, "", false}, {Step::Answer, "main", true}, {Step::Expire, "", false}}},
      {"the page never answers", {"main"}, {{Step::Begin, "", false}, {Step::Expire, "", true}}},
      {"the page answers twice",
       {"main"},
       {{Step::Begin, "", false}, {Step::Answer, "main", true}, {Step::Answer, "main", false}}},
      {"an answer after the wait ran out",
       {"main"},
       {{Step::Begin, "", false}, {Step::Expire, "", true}, {Step::Answer, "main", false}}},
      {"a page that was not told",
       {"main"},
       {{Step::Begin, "", false}, {Step::Answer, "group-call", false}, {Step::Expire, "", true}}},
      {"two pages, one answers",
       {"main", "person-call"},
       {{Step::Begin, "", false},
        {Step::Answer, "main", false},
        {Step::Answer, "main", false},
        {Step::Expire, "", true}}},
      {"two pages, both answer",
       {"main", "person-call"},
       {{Step::Begin, "", false},
        {Step::Answer, "person-call", false},
        {Step::Answer, "main", true}}},
      {"quit asked again while waiting",
       {"main"},
       {{Step::Begin, "", false}, {Step::Begin, "", false}, {Step::Answer, "main", true}}},
      {"an answer before any quit",
       {"main"},
       {{Step::Answer, "main", false}, {Step::Begin, "", false}, {Step::Answer, "main", true}}},
  };
  for (const auto& c : cases) {
    // Each row gets a fresh QuitWait, since a wait that has already released would colour the next
    // row's results.
    QuitWait wait;
    int index = 0;
    for (const auto& step : c.steps) {
      bool released = false;
      switch (step.kind) {
        case Step::Begin:
          // An empty list makes begin itself release, as there is no page to wait for. A second
          // begin during a wait must return false and leave the wait intact, so that main's single
          // answer still releases.
          released = wait.begin(c.listening);
          break;
        case Step::Answer:
          released = wait.answer(step.label);
          break;
        case Step::Expire:
          released = wait.expire();
          break;
      }
      EXPECT_EQ(released, step.releases) << c.name << ", step " << index;
      ++index;
    }
  }
}

// Runs a quit through a fake app with two open windows, main and person-call. The tests act as
// pages by sending listen, unlisten and emit to the event plugin, then read the fake platform's
// quit count, its scheduled delays and each window's scripts to see what the shell did.
class QuitAnnouncementTest : public ::testing::Test {
 protected:
  // Replaces the whole fake app, so calling it again inside a test gives new windows and a quit
  // count that starts over.
  void SetUp() override {
    fake_ = make_fake_app();
    for (const auto* label : {"main", "person-call"}) fake_.open(label);
  }

  // Sends one command to the event plugin as if the page named by caller had made it. The
  // responder writes into a local by reference, so this suits commands that are answered before
  // handle returns; with no answer by then, the caller gets the "unanswered" failure.
  framework::Reply event(std::string_view caller, std::string_view command, Json args) {
    std::optional<framework::Reply> reply;
    auto* plugin = fake_.app->plugin<framework::EventListenersPlugin>();
    const framework::Invocation invocation{
        std::string(command),
        std::move(args),
        std::string(caller),
        framework::Responder([&](framework::Reply r) { reply = std::move(r); }),
        {}};
    EXPECT_TRUE(plugin->handle(*fake_.app, invocation)) << command;
    return reply.value_or(framework::Reply(Failure{"unanswered"}));
  }
  // The assertion returns from this helper alone when it fails, so the test that called it still
  // runs on.
  void listen_for_quit(std::string_view caller) {
    ASSERT_TRUE(event(caller, "listen", {{"event", framework::kQuitRequestedEvent}}).ok());
  }
  // An answer is a plain emit of the ready event. Its arguments hold just the event name, so the
  // caller's label is what tells the shell which page answered.
  framework::Reply answer(std::string_view caller) {
    return event(caller, "emit", {{"event", framework::kQuitReadyEvent}});
  }
  [[nodiscard]] std::vector<std::string> scripts(std::string_view label) const {
    return fake_.window(label)->scripts;
  }

  // The full script text, including the empty payload object, because the tests look for an exact
  // match among a window's scripts.
  const std::string announcement_ =
      framework::page_event_script(framework::kQuitRequestedEvent, Json::object());
  FakeApp fake_;
};

// Both windows are open but neither has sent listen, so the quit must happen within exit itself:
// no delay is scheduled and main is not told.
TEST_F(QuitAnnouncementTest, WithNoPageListeningTheLoopEndsAtOnce) {
  fake_.app->exit(0);
  EXPECT_EQ(fake_.platform->quits, 1);
  EXPECT_THAT(fake_.platform->delays(), IsEmpty());
  EXPECT_THAT(scripts("main"), Not(Contains(announcement_)));
}

TEST_F(QuitAnnouncementTest, TheListeningPageIsToldAndItsAnswerEndsTheLoop) {
  listen_for_quit("main");
  fake_.app->exit(0);
  EXPECT_EQ(fake_.platform->quits, 0);
  EXPECT_THAT(scripts("main"), Contains(announcement_));
  EXPECT_THAT(scripts("person-call"), Not(Contains(announcement_)));
  // Exactly one delayed task may exist, and its length must be the flush wait.
  EXPECT_THAT(fake_.platform->delays(), ElementsAre(framework::kQuitFlushWait));

  EXPECT_TRUE(answer("main").ok());
  EXPECT_EQ(fake_.platform->quits, 1);
  // The repeated answer still gets a successful reply; what must not change is the quit count.
  EXPECT_TRUE(answer("main").ok());
  // Runs the delayed work after the quit has already happened, so a late expiry has to find
  // nothing left to release.
  fake_.platform->run_delayed();
  EXPECT_EQ(fake_.platform->quits, 1) << "answered twice or timed out after: ended once";
  EXPECT_EQ(fake_.app->exit_code(), 0);
}

// The second exit arrives while the first is still waiting. It must neither end the loop early nor
// schedule another delay, so running the delayed work once gives one quit.
TEST_F(QuitAnnouncementTest, APageThatNeverAnswersIsLeftAfterTheWait) {
  listen_for_quit("main");
  fake_.app->exit(0);
  fake_.app->exit(0);
  EXPECT_EQ(fake_.platform->quits, 0);
  EXPECT_EQ(fake_.platform->delays().size(), 1U) << "a second quit starts no second wait";
  fake_.platform->run_delayed();
  EXPECT_EQ(fake_.platform->quits, 1);
}

// Once main has answered, person-call is the one page still waited for, so its end is what must
// release the quit.
TEST_F(QuitAnnouncementTest, AWindowDestroyedWhileWaitedForCountsAsAnswered) {
  listen_for_quit("main");
  listen_for_quit("person-call");
  fake_.app->exit(0);
  EXPECT_TRUE(answer("main").ok());
  EXPECT_EQ(fake_.platform->quits, 0);
  // The test hands the Destroyed event to the shell's window handler itself, after destroy() has
  // succeeded, and expects the quit from within that call.
  ASSERT_TRUE(fake_.window("person-call")->destroy().ok());
  framework::WindowEvent destroyed{framework::WindowEventKind::Destroyed, {}};
  fake_.platform->setup.on_window_event(*fake_.window("person-call"), destroyed);
  EXPECT_EQ(fake_.platform->quits, 1);
}

TEST_F(QuitAnnouncementTest, APageThatDiesWhileWaitedForCountsAsAnswered) {
  for (const auto kind :
       {framework::WindowEventKind::PageGone, framework::WindowEventKind::PageLost}) {
    // The framework has already run SetUp once for this test. Running it again for each kind drops
    // the listeners, answers and quit count of the previous round, without which the second kind
    // would start with a quit already counted.
    SetUp();
    listen_for_quit("main");
    listen_for_quit("person-call");
    fake_.app->exit(0);
    EXPECT_TRUE(answer("main").ok());
    EXPECT_EQ(fake_.platform->quits, 0);
    fake_.platform->setup.on_window_event(*fake_.window("person-call"), {kind, {}});
    EXPECT_EQ(fake_.platform->quits, 1);
  }
}

// Losing its page must end the window's listening as well. Otherwise exit would announce the quit
// to person-call and wait for an answer, and the count would still be 0 here.
TEST_F(QuitAnnouncementTest, APageGoneBeforeTheQuitIsNotWaitedFor) {
  listen_for_quit("person-call");
  fake_.platform->setup.on_window_event(*fake_.window("person-call"),
                                        {framework::WindowEventKind::PageGone, {}});
  fake_.app->exit(0);
  EXPECT_EQ(fake_.platform->quits, 1);
  EXPECT_THAT(scripts("person-call"), Not(Contains(announcement_)));
}

// Unlisten has to undo the earlier listen for the quit event, so exit finds no page to wait for
// and ends the loop at once.
TEST_F(QuitAnnouncementTest, APageThatStoppedListeningIsNotWaitedFor) {
  listen_for_quit("main");
  ASSERT_TRUE(event("main", "unlisten", {{"event", framework::kQuitRequestedEvent}}).ok());
  fake_.app->exit(0);
  EXPECT_EQ(fake_.platform->quits, 1);
}

// The emit comes from main, which does not listen for this event, so being the sender must not
// bring the script back to it. The quit count shows that an ordinary event is not mistaken for an
// answer to a quit.
TEST_F(QuitAnnouncementTest, OtherEmittedEventsReachTheListeningPagesOnly) {
  ASSERT_TRUE(event("person-call", "listen", {{"event", "call-ended"}}).ok());
  const Json payload = {{"reason", "hangup"}};
  EXPECT_TRUE(event("main", "emit", {{"event", "call-ended"}, {"payload", payload}}).ok());
  EXPECT_THAT(scripts("person-call"),
              Contains(framework::page_event_script("call-ended", payload)));
  EXPECT_THAT(scripts("main"), Not(Contains(framework::page_event_script("call-ended", payload))));
  EXPECT_EQ(fake_.platform->quits, 0);
}

// A missing name and a number in its place need only fail, while a name of 200 characters must
// fail with the specific too-long error.
TEST_F(QuitAnnouncementTest, AnEmitWithoutAUsableNameIsRefused) {
  EXPECT_FALSE(event("main", "emit", Json::object()).ok());
  EXPECT_FALSE(event("main", "emit", {{"event", 7}}).ok());
  EXPECT_EQ(event("main", "emit", {{"event", std::string(200, 'e')}}).error(),
            framework::kEventNameTooLong);
}

}  // namespace
}  // namespace tavlo
