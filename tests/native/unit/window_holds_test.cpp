// What each window's page holds (a call window: its call), kept by the shell for the pages that
// were away when it changed: a hold outlives its page, a lost page or a gone window leaves it
// abandoned until the main window's page settles it, and every change reaches the listening pages.

#include "framework/window_holds.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>

#include "framework/capabilities.hpp"
#include "framework/event_listeners.hpp"
#include "framework/page_bridge.hpp"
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
using ::testing::Not;

// The value most tests hold. Tests that need a second call use another callId, since a hold is
// recognised by its value.
const Json kCall = {{"callId", "call-7"}};

// Drives the holds plugin the way pages do, by commands sent under a window's label, with main as
// the reader and person-call as the holder. The app gets the same capability set that the last
// test checks directly.
class WindowHoldsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FakeAppOptions options;
    options.capabilities = testing::application_capabilities();
    fake_ = make_fake_app(std::move(options));
    fake_.open("main");
    fake_.open("person-call");
  }

  template <typename P>
  framework::Reply call(std::string_view caller, std::string_view command, Json args) {
    // P picks the plugin that takes the command; the command itself is given without a plugin
    // prefix.
    return fake_.invoke<P>(caller, command, std::move(args));
  }

  framework::Reply holds(std::string_view caller, std::string_view command, Json args = {}) {
    // Left-out arguments arrive as null, and the command is sent an empty object instead.
    if (args.is_null()) args = Json::object();
    return call<framework::WindowHoldsPlugin>(caller, command, std::move(args));
  }

  Json list() {
    const auto reply = holds("main", "list");
    EXPECT_TRUE(reply.ok());
    // EXPECT does not end the test, so a failed reply must still give something back. Null equals
    // none of the expected arrays, so the caller's comparison fails as well.
    return reply.ok() ? reply.value() : Json();
  }

  void window_event(std::string_view label, WindowEventKind kind) {
    fake_.window_event(label, kind);
  }

  // Builds one entry as "list" replies with it. Tests compare whole arrays, so an extra entry or a
  // changed order also fails.
  static Json entry(std::string_view label, const Json& value, std::string_view state) {
    return {{"label", label}, {"value", value}, {"state", state}};
  }

  FakeApp fake_;
};

TEST_F(WindowHoldsTest, AHoldOutlivesItsPageAndIsAbandonedWithIt) {
  struct Case {
    const char* name;
    WindowEventKind kind;
    const char* state;
  };
  const Case cases[] = {
      {"page lost", WindowEventKind::PageLost, "lost"},
      {"window gone", WindowEventKind::Destroyed, "gone"},
  };
  for (const auto& c : cases) {
    // Builds a new app for each case. Without it the hold abandoned in the first case would still
    // be listed in the second.
    SetUp();
    ASSERT_TRUE(holds("person-call", "set", {{"value", kCall}}).ok()) << c.name;
    // The main page was away: what it reads when it returns is the same.
    EXPECT_EQ(list(), Json::array({entry("person-call", kCall, "running")})) << c.name;
    window_event("person-call", c.kind);
    // The value is unchanged and the state alone tells the two losses apart: "lost" while the
    // window is still there, "gone" once it is not.
    EXPECT_EQ(list(), Json::array({entry("person-call", kCall, c.state)})) << c.name;
  }
}

TEST_F(WindowHoldsTest, ARunningHoldIsReplacedAndReleasedByItsOwnWindowOnly) {
  ASSERT_TRUE(holds("person-call", "set", {{"value", kCall}}).ok());
  const Json later = {{"callId", "call-8"}};
  ASSERT_TRUE(holds("person-call", "set", {{"value", later}}).ok());
  // One entry, not two: while the page runs, a second "set" takes the place of the first.
  EXPECT_EQ(list(), Json::array({entry("person-call", later, "running")}));
  // Nobody settles a hold whose page still runs.
  EXPECT_EQ(holds("main", "settle", {{"label", "person-call"}, {"value", later}}).value(), false);
  // A null value is how a window lets go of its hold. The entry goes at once, without passing
  // through an abandoned state.
  ASSERT_TRUE(holds("person-call", "set", {{"value", nullptr}}).ok());
  EXPECT_EQ(list(), Json::array());
  // A window that let go of its call leaves nothing to end when it goes.
  window_event("person-call", WindowEventKind::Destroyed);
  EXPECT_EQ(list(), Json::array());
}

TEST_F(WindowHoldsTest, SettlingDropsOnlyTheAbandonedHoldNamedAndTellsTheLostWindow) {
  ASSERT_TRUE(holds("person-call", "set", {{"value", kCall}}).ok());
  window_event("person-call", WindowEventKind::PageLost);
  // Losing the page leaves the window in place, so this pointer stays good to the end of the test.
  auto* window = fake_.window("person-call");
  // Another call is not this one; until the call is ended the message says nothing of it.
  EXPECT_EQ(
      holds("main", "settle", {{"label", "person-call"}, {"value", {{"callId", "x"}}}}).value(),
      false);
  // The refused settle above must leave the window untold, or its page would take a call that is
  // still open for ended.
  EXPECT_THAT(window->calls, Not(Contains("hold_settled")));
  EXPECT_EQ(holds("main", "settle", {{"label", "person-call"}, {"value", kCall}}).value(), true);
  // Counted rather than merely found, because the repeated settle below must not add a second one.
  EXPECT_EQ(std::ranges::count(window->calls, "hold_settled"), 1);
  EXPECT_EQ(list(), Json::array());
  // Once only.
  EXPECT_EQ(holds("main", "settle", {{"label", "person-call"}, {"value", kCall}}).value(), false);
  EXPECT_EQ(std::ranges::count(window->calls, "hold_settled"), 1);
}

// The label alone does not identify a hold. After the window is opened again two entries share
// "person-call" and differ in value and state, with the older one listed first.
TEST_F(WindowHoldsTest, ANewWindowOfTheSameLabelKeepsTheAbandonedHoldBesideItsOwn) {
  ASSERT_TRUE(holds("person-call", "set", {{"value", kCall}}).ok());
  window_event("person-call", WindowEventKind::Destroyed);
  fake_.open("person-call");
  const Json next = {{"callId", "call-8"}};
  ASSERT_TRUE(holds("person-call", "set", {{"value", next}}).ok());
  EXPECT_EQ(list(), Json::array({entry("person-call", kCall, "gone"),
                                 entry("person-call", next, "running")}));
}

TEST_F(WindowHoldsTest, EveryChangeReachesTheOtherListeningPages) {
  ASSERT_TRUE(call<framework::EventListenersPlugin>(
                  "main", "listen", {{"event", framework::kWindowHoldsChangedEvent}})
                  .ok());
  // The event names the window and not what changed, so the script is the same for all three
  // changes and a page has to ask for the list again.
  const auto told =
      framework::page_event_script(framework::kWindowHoldsChangedEvent, {{"label", "person-call"}});
  auto* main = fake_.window("main");
  // Drops whatever opening and listening ran in the page, so that the three changes below are all
  // that is counted.
  main->scripts.clear();
  ASSERT_TRUE(holds("person-call", "set", {{"value", kCall}}).ok());
  window_event("person-call", WindowEventKind::PageLost);
  ASSERT_TRUE(holds("main", "settle", {{"label", "person-call"}, {"value", kCall}}).ok());
  // One script each for the set, the lost page and the settle. Main is told of the settle too,
  // though it sent that command itself.
  EXPECT_THAT(main->scripts, ElementsAre(told, told, told));
  // The window that changed its hold did not listen, so nothing is run in its page.
  EXPECT_THAT(fake_.window("person-call")->scripts, IsEmpty());
}

TEST_F(WindowHoldsTest, AHoldIsASmallObjectOrNull) {
  EXPECT_EQ(holds("person-call", "set", {{"value", "call-7"}}).error(), framework::kHoldNotObject);
  // The string alone is as long as the limit, so the key and the punctuation around it push the
  // object over.
  const Json large = {{"callId", std::string(framework::kMaxHoldBytes, 'x')}};
  EXPECT_EQ(holds("person-call", "set", {{"value", large}}).error(), framework::kHoldTooLarge);
  // Neither refused value left an entry behind.
  EXPECT_EQ(list(), Json::array());
}

TEST_F(WindowHoldsTest, AbandonedHoldsNobodySettlesDoNotGrowWithoutEnd) {
  // Five rounds more than the limit, each leaving one abandoned hold under the same label, so five
  // of them must have been dropped by the end.
  for (std::size_t round = 0; round < framework::kMaxAbandonedHolds + 5; ++round) {
    fake_.open("person-call");
    ASSERT_TRUE(holds("person-call", "set", {{"value", {{"callId", std::to_string(round)}}}}).ok());
    window_event("person-call", WindowEventKind::Destroyed);
  }
  // Rounds count from 0, so the last is the limit plus 4. With a limit of 10, rounds 0 to 14 would
  // run and "14" would have to be the last entry.
  const auto all = list();
  ASSERT_EQ(all.size(), framework::kMaxAbandonedHolds);
  // The newest are kept.
  EXPECT_EQ(all.back()["value"]["callId"], std::to_string(framework::kMaxAbandonedHolds + 4));
}

TEST_F(WindowHoldsTest, OnlyTheCallWindowsSetAndOnlyMainReadsAndSettles) {
  const auto& set = testing::application_capabilities();
  struct Case {
    const char* key;
    const char* label;
    bool allowed;
  };
  const Case cases[] = {
      {"plugin:holds|set", "person-call", true},    {"plugin:holds|set", "group-call", true},
      {"plugin:holds|set", "main", false},          {"plugin:holds|list", "main", true},
      {"plugin:holds|settle", "main", true},        {"plugin:holds|list", "person-call", false},
      {"plugin:holds|settle", "group-call", false},
  };
  for (const auto& c : cases) {
    // Asks the capability check directly, with the full command key and the caller's label, so no
    // hold has to exist and a refusal cannot come from the plugin itself.
    EXPECT_EQ(framework::authorize(set, c.key, c.label, true).ok(), c.allowed)
        << c.key << " " << c.label;
  }
}

}  // namespace
}  // namespace tavlo
