/*
 * Drives the session and ringtone commands through the command handler and checks the replies,
 * what a fake credential store was left holding and how often it was called. Replies are collected
 * under a lock, because session commands run on a worker thread while the test waits. Closing the
 * store's gate holds a call in the middle, which is how the tests stage a keyring prompt, a passed
 * deadline, a queue and a shutdown. The worker uses the store until it is joined, so the store is
 * created first and outlives it.
 */
#include "lib/command_bridge.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "lib/vault.hpp"
#include "ringtone/ringtone.hpp"
#include "support/fake_app.hpp"
#include "support/fake_credential_store.hpp"
#include "support/fake_sound_player.hpp"
#include "support/manual_auto_stop.hpp"
#include "support/test_identifier.hpp"

namespace tavlo {
namespace {

using framework::Invocation;
using framework::Json;
using framework::Reply;
using framework::Responder;
using testing::FakeCredentialStore;

// The name under which the session entry lies in the store, for tests that look at or plant the
// entry without going through a command.
const std::string kTarget = "primary-session.uz.tavlo.desktop";
// How long a test waits for an answer that must come; far beyond any real wait.
constexpr auto kPatience = std::chrono::seconds(60);
// Vault commands answer from the worker's thread; this is where a test waits for them.
class Answers {
 public:
  // The lambda holds its own share of the state, so an answer that comes after this object is gone
  // still writes to live memory. Responders made by one object append to the same list, which
  // therefore shows the order in which answers arrived.
  Responder responder() {
    return Responder([state = state_](Reply reply) {
      {
        std::lock_guard lock(state->mutex);
        state->replies.push_back(std::move(reply));
      }
      // Notified after the lock is released, so the woken thread does not run straight into a
      // mutex that is still held.
      state->arrived.notify_all();
    });
  }
  // Waits for `count` answers in all; false when they did not come.
  bool wait_for(std::size_t count) {
    std::unique_lock lock(state_->mutex);
    // The predicate is checked before sleeping, so answers that came before this call count too,
    // and a spurious wake-up does not end the wait early.
    return state_->arrived.wait_for(lock, kPatience,
                                    [&] { return state_->replies.size() >= count; });
  }
  // Returns a copy taken under the lock, so a caller can go through it while the worker is still
  // adding answers.
  [[nodiscard]] std::vector<Reply> replies() const {
    std::lock_guard lock(state_->mutex);
    return state_->replies;
  }
  [[nodiscard]] std::size_t count() const { return replies().size(); }

 private:
  struct State {
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<Reply> replies;
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

class CommandBridgeTest : public ::testing::Test {
 protected:
  CommandBridgeTest()
      : services{store, vault, std::string(testing::kTestIdentifier),
                 [this](bool playing) -> Result<void> {
                   // Recorded before the failure is considered, so a switch that fails is still
                   // counted as a call.
                   ringtone_calls.push_back(playing);
                   if (ringtone_failure) return fail(*ringtone_failure);
                   return {};
                 }} {}

  // Hands one invocation to the handler; whether it recognised the command.
  bool send(std::string command, Json args, Answers& answers) {
    return handle_command(services, Invocation{
                                        .command = std::move(command),
                                        .args = std::move(args),
                                        .window_label = "main",
                                        .responder = answers.responder(),
                                        .scope = {},
                                    });
  }

  // The one answer of a recognised command, once it came.
  Reply answer(std::string command, Json args = Json::object()) {
    Answers answers;
    // An expectation and not an assertion, because a fatal gtest assertion can only be used in a
    // function returning void. The wait below then turns a reply that never comes into a failed
    // one instead of blocking forever.
    EXPECT_TRUE(send(std::move(command), std::move(args), answers));
    if (!answers.wait_for(1)) return fail("no answer");
    const auto replies = answers.replies();
    EXPECT_EQ(replies.size(), 1u);
    return replies.front();
  }

  FakeCredentialStore store;
  // Declared after the store: joined before the store goes.
  VaultWorker vault;
  std::vector<bool> ringtone_calls;
  // While set, the ringtone switch fails with this text; while empty, it succeeds.
  std::optional<std::string> ringtone_failure;
  // Declared last because it is built from the store and the vault, and its callback writes to the
  // two ringtone members above.
  CommandServices services;
};

TEST_F(CommandBridgeTest, WrittenSessionIsReadBackUnchanged) {
  const std::string session = R"({"accessToken":"a.b.c","refreshToken":"r"})";
  EXPECT_EQ(answer("write_session", {{"serialized", session}}).value(), Json(nullptr));
  EXPECT_EQ(answer("read_session").value(), Json(session));
}

TEST_F(CommandBridgeTest, ReadWhenNothingWasStoredIsNull) {
  EXPECT_EQ(answer("read_session").value(), Json(nullptr));
}

TEST_F(CommandBridgeTest, ClearTwiceSucceedsAndLeavesNothing) {
  ASSERT_TRUE(answer("write_session", {{"serialized", "s"}}).ok());
  // The second clear finds no entry and must still succeed, so a page can clear without knowing
  // whether a session exists.
  EXPECT_EQ(answer("clear_session").value(), Json(nullptr));
  EXPECT_EQ(answer("clear_session").value(), Json(nullptr));
  EXPECT_EQ(answer("read_session").value(), Json(nullptr));
}

TEST_F(CommandBridgeTest, PayloadSizeIsCheckedInUtf8BytesBeforeTheStore) {
  ASSERT_TRUE(answer("write_session", {{"serialized", "previous"}}).ok());
  const int writes_before = store.writes;

  // 16,385 bytes, also when a two-byte character makes up the count: no store call.
  auto refused = answer("write_session", {{"serialized", std::string(16385, 'a')}});
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), "session payload is too large");
  // 8192 + 2 + 8191 is 16385 bytes but only 16384 characters. A check that counted characters
  // would let this one through.
  auto refused_wide =
      answer("write_session",
             {{"serialized", std::string(8192, 'x') + "\xC3\xB6" + std::string(8191, 'x')}});
  ASSERT_FALSE(refused_wide.ok());
  EXPECT_EQ(refused_wide.error(), "session payload is too large");
  EXPECT_EQ(store.writes, writes_before);
  EXPECT_EQ(answer("read_session").value(), Json("previous"));
}

TEST_F(CommandBridgeTest, PayloadOfExactlyTheLimitPassesTheSizeCheck) {
  // Passes the bridge's check and then meets the vault's own UTF-16 limit.
  auto accepted = answer("write_session", {{"serialized", std::string(16384, 'a')}});
  // The text of the error tells which check refused: the bridge's own would say that the payload
  // is too large. 16384 letters pass that one and then exceed the vault's 2560.
  ASSERT_FALSE(accepted.ok());
  EXPECT_EQ(accepted.error(),
            "Attribute 'password encoded as UTF-16' is longer than platform limit of 2560 chars");
}

TEST_F(CommandBridgeTest, StoreFailuresBecomeTheirDisplayTexts) {
  // Set once and still in force for all three commands below, so reading, writing and clearing are
  // shown to pass on the same text.
  store.failure = CredentialError::no_storage_access("the collection is locked");
  const std::string text = "Couldn't access platform secure storage: the collection is locked";
  EXPECT_EQ(answer("read_session").error(), text);
  EXPECT_EQ(answer("write_session", {{"serialized", "s"}}).error(), text);
  EXPECT_EQ(answer("clear_session").error(), text);
}

TEST_F(CommandBridgeTest, RingtoneSwitchGetsThePlayingFlag) {
  EXPECT_EQ(answer("set_incoming_ringtone", {{"playing", true}}).value(), Json(nullptr));
  EXPECT_EQ(answer("set_incoming_ringtone", {{"playing", false}, {"extra", "ignored"}}).value(),
            Json(nullptr));
  // Both the values and their order matter: one start, then one stop, with the extra key changing
  // nothing.
  EXPECT_EQ(ringtone_calls, (std::vector<bool>{true, false}));
}

TEST_F(CommandBridgeTest, RingtoneFailureTextIsPassedOn) {
  ringtone_failure = "Windows could not play the incoming-call ringtone";
  EXPECT_EQ(answer("set_incoming_ringtone", {{"playing", true}}).error(),
            "Windows could not play the incoming-call ringtone");
}

struct BadArgsCase {
  const char* name;
  std::string command;
  Json args;
  std::string text;
};

// Adds the parameter through WithParamInterface because the fixture already derives from Test;
// TestWithParam would bring in a second Test base.
class CommandBridgeBadArgs : public CommandBridgeTest,
                             public ::testing::WithParamInterface<BadArgsCase> {};

TEST_P(CommandBridgeBadArgs, AreRefusedBeforeAnyEffect) {
  const auto& c = GetParam();
  auto reply = answer(c.command, c.args);
  ASSERT_FALSE(reply.ok());
  EXPECT_EQ(reply.error(), c.text);
  // The refusal text alone would not show that nothing happened, so both effects are checked: no
  // ringtone switch and no store call of any sort.
  EXPECT_TRUE(ringtone_calls.empty());
  EXPECT_EQ(store.calls(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CommandBridgeBadArgs,
    ::testing::Values(
        BadArgsCase{"playing_as_string",
                    "set_incoming_ringtone",
                    {{"playing", "yes"}},
                    "invalid args `playing` for command `set_incoming_ringtone`: invalid type: "
                    "string \"yes\", expected a boolean"},
        BadArgsCase{"playing_missing", "set_incoming_ringtone", Json::object(),
                    "invalid args `playing` for command `set_incoming_ringtone`: command "
                    "set_incoming_ringtone missing required key playing"},
        BadArgsCase{"serialized_missing", "write_session", Json::object(),
                    "invalid args `serialized` for command `write_session`: command "
                    "write_session missing required key serialized"},
        BadArgsCase{"serialized_as_object",
                    "write_session",
                    {{"serialized", {{"accessToken", "a"}}}},
                    "invalid args `serialized` for command `write_session`: invalid type: map, "
                    "expected a string"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CommandBridgeTest, UnknownAndMiscasedNamesAreNotRecognisedAndNotAnswered) {
  Answers answers;
  // The names differ from real commands by case, a trailing space, a cut or an added ending. The
  // arguments hold valid keys for the real commands, so only the name can be the reason for
  // turning them away.
  for (std::string name : {"Read_Session", "READ_SESSION", "read_session ", "read", "",
                           "plugin:store|get", "set_incoming_ringtone2"}) {
    EXPECT_FALSE(send(name, {{"playing", true}, {"serialized", "s"}}, answers)) << name;
  }
  EXPECT_EQ(answers.count(), 0u);
  EXPECT_TRUE(ringtone_calls.empty());
  EXPECT_EQ(store.calls(), 0);
}

TEST_F(CommandBridgeTest, ArgumentsOtherThanAnObjectCountAsMissingKeys) {
  // Reading takes no arguments, so null in their place does no harm. The ringtone switch needs a
  // key, and an array has none, even when it holds a boolean.
  EXPECT_EQ(answer("read_session", nullptr).value(), Json(nullptr));
  EXPECT_EQ(answer("set_incoming_ringtone", Json::array({true})).error(),
            "invalid args `playing` for command `set_incoming_ringtone`: command "
            "set_incoming_ringtone missing required key playing");
}

TEST_F(CommandBridgeTest, KeyringWaitingAtItsPromptDoesNotHoldUpTheCallingThread) {
  // The fault: the store was called on the event-loop thread, so a keyring prompt froze the
  // window and a termination signal went unhandled.
  store.close_gate();
  Answers read;
  ASSERT_TRUE(send("read_session", Json::object(), read));
  // Waits until the read is inside the store. Without this, the zero below could merely mean that
  // the worker had not started yet.
  store.wait_for_held(1);
  EXPECT_EQ(read.count(), 0u);
  // The caller is free: other commands still answer at once.
  EXPECT_EQ(answer("set_incoming_ringtone", {{"playing", true}}).value(), Json(nullptr));

  store.open_gate();
  ASSERT_TRUE(read.wait_for(1));
  EXPECT_EQ(read.replies().front().value(), Json(nullptr));
}

TEST_F(CommandBridgeTest, CommandsSentTogetherRunInTheOrderTheyCame) {
  Answers answers;
  // With the gate closed the first command cannot finish, so the later ones pile up behind it
  // before any is answered.
  store.close_gate();
  ASSERT_TRUE(send("write_session", {{"serialized", "first"}}, answers));
  ASSERT_TRUE(send("read_session", Json::object(), answers));
  ASSERT_TRUE(send("clear_session", Json::object(), answers));
  ASSERT_TRUE(send("read_session", Json::object(), answers));
  ASSERT_TRUE(send("write_session", {{"serialized", "second"}}, answers));
  ASSERT_TRUE(send("read_session", Json::object(), answers));
  store.open_gate();
  ASSERT_TRUE(answers.wait_for(6));
  std::vector<Json> values;
  for (const auto& reply : answers.replies()) values.push_back(reply.value());
  // Writes and clears answer null, so the reads carry the proof: `first` after the first write,
  // null after the clear, `second` after the last write. A command run out of turn would move or
  // change one of them.
  EXPECT_EQ(values, (std::vector<Json>{nullptr, "first", nullptr, nullptr, nullptr, "second"}));
}

// A deadline that comes quickly, so a store that never answers is given up on soon. Nothing here
// relies on a call finishing before it.
constexpr std::chrono::milliseconds kShortTimeout{300};
// How long a cancelled call is given to stop before the worker answers without it.
constexpr std::chrono::milliseconds kShortGrace{300};
// Spells out the value of kShortTimeout, so the two have to be changed together.
constexpr std::string_view kTimedOutText =
    "Couldn't access platform secure storage: no answer within 300 milliseconds";

// Does what the fixture's send does, for tests that build their own worker with a chosen deadline.
bool send_to(const CommandServices& services, std::string command, Json args, Answers& answers) {
  return handle_command(services, Invocation{.command = std::move(command),
                                             .args = std::move(args),
                                             .window_label = "main",
                                             .responder = answers.responder(),
                                             .scope = {}});
}

Reply answer_of(const CommandServices& services, std::string command, Json args) {
  Answers answers;
  EXPECT_TRUE(send_to(services, std::move(command), std::move(args), answers));
  if (!answers.wait_for(1)) return fail("no answer");
  return answers.replies().front();
}

TEST(VaultTimeout, KeyringThatNeverAnswersIsUnavailableNotAnEmptyVault) {
  FakeCredentialStore store;
  // The letter s as UTF-16 in little-endian order, the form in which the vault keeps text. With a
  // session really present, an answer of null would be plainly wrong.
  store.put_raw(kTarget, {'s', 0});
  store.close_gate();
  {
    VaultWorker vault(kShortTimeout);
    // The ringtone callback is left null, which is fine only as long as no ringtone command is
    // sent through these services.
    const CommandServices services{store, vault, std::string(testing::kTestIdentifier), nullptr};
    for (const auto& [command, args] :
         std::vector<std::pair<std::string, Json>>{{"read_session", Json::object()},
                                                   {"write_session", {{"serialized", "new"}}},
                                                   {"clear_session", Json::object()}}) {
      SCOPED_TRACE(command);
      const auto reply = answer_of(services, command, args);
      ASSERT_FALSE(reply.ok()) << "a timeout must never read as \"no session\"";
      EXPECT_EQ(reply.error(), kTimedOutText);
    }
    // Opened while the worker still exists. A call that had outlived its cancellation could now go
    // through, and the entry checked below would show it.
    store.open_gate();
  }
  // Every held call was cancelled, not left to finish behind the page's back: the entry is as it
  // was.
  ASSERT_NE(store.find(kTarget), nullptr);
  EXPECT_EQ(store.find(kTarget)->secret, (std::vector<std::uint8_t>{'s', 0}));
}

TEST(VaultTimeout, CallTheKeyringCarriesOutAsItIsCancelledAnswersWithWhatItDid) {
  // As a keyring that already had the call when its deadline came: the page must not be told the
  // store was out of reach while the store did what was asked.
  struct Case {
    std::string command;
    Json args;
    Json answer;
    // The bytes the entry must hold afterwards; nullopt means that the entry must be gone.
    std::optional<std::vector<std::uint8_t>> stored;
  };
  for (const auto& [command, args, answer, stored] : std::vector<Case>{
           {"read_session", Json::object(), "s", std::vector<std::uint8_t>{'s', 0}},
           {"write_session",
            {{"serialized", "new"}},
            nullptr,
            std::vector<std::uint8_t>{'n', 0, 'e', 0, 'w', 0}},
           {"clear_session", Json::object(), nullptr, std::nullopt},
       }) {
    SCOPED_TRACE(command);
    // The case needs the call to reach the keyring before its deadline; a loaded machine may start
    // the worker later than that, so the deadline grows until it does. The grace only bounds a
    // call that never stops, and this one stops at once.
    bool reached = false;
    // The deadline doubles from 300 ms up to 19200 ms, so there are at most seven rounds. Each
    // round builds a fresh store and worker, so an earlier timeout leaves nothing behind.
    for (auto timeout = kShortTimeout; !reached && timeout <= std::chrono::seconds(20);
         timeout *= 2) {
      FakeCredentialStore store;
      store.put_raw(kTarget, {'s', 0});
      store.carries_out_cancelled_calls = true;
      store.close_gate();
      VaultWorker vault(timeout, std::chrono::seconds(30));
      const CommandServices services{store, vault, std::string(testing::kTestIdentifier), nullptr};
      const auto reply = answer_of(services, command, args);
      // The call timed out while still queued, which is not the situation under test, so the round
      // is repeated with a longer deadline.
      if (store.reached_gate() == 0) continue;
      reached = true;
      ASSERT_TRUE(reply.ok()) << reply.error();
      EXPECT_EQ(reply.value(), answer);
      const auto* entry = store.find(kTarget);
      std::optional<std::vector<std::uint8_t>> left;
      if (entry != nullptr) left = entry->secret;
      EXPECT_EQ(left, stored);
    }
    EXPECT_TRUE(reached) << "the call never reached the keyring before its deadline";
  }
}

TEST(VaultTimeout, CallWaitingBehindAHungOneAnswersAtItsDeadlineAndNeverRuns) {
  FakeCredentialStore store;
  // These three are captured by reference in the hung call, so they live outside the block and
  // outlast the worker that runs it.
  std::mutex mutex;
  std::condition_variable released;
  bool release = false;
  Answers hung;
  Answers waiting;
  {
    VaultWorker vault(kShortTimeout, kShortGrace);
    const CommandServices services{store, vault, std::string(testing::kTestIdentifier), nullptr};
    // A call that does not even stop when cancelled.
    vault.submit(
        [&](Cancellation&) -> Reply {
          std::unique_lock lock(mutex);
          released.wait(lock, [&] { return release; });
          return Json(nullptr);
        },
        hung.responder());
    ASSERT_TRUE(send_to(services, "write_session", {{"serialized", "late"}}, waiting));
    // Both answers come while the hung call is still blocked, since `release` is set only
    // afterwards. The deadline of the queued write therefore does not depend on the worker
    // becoming free.
    ASSERT_TRUE(hung.wait_for(1));
    ASSERT_TRUE(waiting.wait_for(1));
    EXPECT_EQ(hung.replies().front().error(), kTimedOutText);
    EXPECT_EQ(waiting.replies().front().error(), kTimedOutText);
    {
      std::lock_guard lock(mutex);
      // Has to happen before the block ends, so that the hung call can return and the worker's
      // thread can finish.
      release = true;
    }
    released.notify_all();
  }
  // Checked once the worker is gone, so a write that was merely late would have shown by now.
  EXPECT_EQ(store.writes, 0);
  EXPECT_EQ(store.find(kTarget), nullptr);
}

TEST(VaultWorkerShutdown, AnswersWhatIsLeftAndCancelsTheRunningCall) {
  FakeCredentialStore store;
  Answers answers;
  {
    VaultWorker vault;
    const auto entry = session_entry(store, testing::kTestIdentifier).value();
    store.close_gate();
    // Two removals: the first is held at the gate and the second stays queued, so closing the
    // worker meets one running and one waiting call.
    for (int i = 0; i < 2; ++i) {
      vault.submit(
          [entry](Cancellation& cancellation) -> Reply {
            TRY_VOID(entry.remove(cancellation));
            return Json(nullptr);
          },
          answers.responder());
    }
    // Makes sure that the first removal is running, not just queued, when the block ends and the
    // worker is destroyed.
    store.wait_for_held(1);
  }
  ASSERT_EQ(answers.count(), 2u);
  for (const auto& reply : answers.replies()) {
    EXPECT_EQ(reply.error(), "Couldn't access platform secure storage: the application is closing");
  }
  // One removal reached the store and was cancelled there. The queued one was answered without
  // reaching the store at all.
  EXPECT_EQ(store.removes, 1);
  EXPECT_EQ(store.cancelled, 1);
}

TEST(CommandBridgeWiring, HandlerFromTheRingtoneStartsAndStopsIt) {
  FakeCredentialStore store;
  auto player = std::make_shared<testing::FakeSoundPlayer>();
  testing::ManualAutoStop auto_stop;
  {
    // The inner block destroys the handler and the ringtone before auto_stop.finish() is called.
    // The player is shared, so the test can look at it directly.
    ringtone::Ringtone ringtone(player, auto_stop.host());
    auto handler = make_command_handler(store, ringtone);
    // The vault's entry is named after the calling application's identifier.
    const auto fake = testing::make_fake_app();
    ASSERT_EQ(fake.app->config().identifier, testing::kTestIdentifier);
    Answers answers;
    auto run = [&](std::string command, Json args) {
      return handler(*fake.app, Invocation{
                                    .command = std::move(command),
                                    .args = std::move(args),
                                    .window_label = "person-call",
                                    .responder = answers.responder(),
                                    .scope = {},
                                });
    };
    EXPECT_TRUE(run("set_incoming_ringtone", {{"playing", true}}));
    // Checked without waiting for an answer: the ringtone is switched before the handler returns,
    // unlike the session write further down.
    EXPECT_TRUE(player->sounding);
    EXPECT_TRUE(run("set_incoming_ringtone", {{"playing", false}}));
    EXPECT_FALSE(player->sounding);
    EXPECT_TRUE(run("write_session", {{"serialized", "s"}}));
    EXPECT_FALSE(run("Set_Incoming_Ringtone", {{"playing", true}}));
    // Three answers from four calls, because the miscased name is not recognised and gets none.
    // The wait must also come before the store is looked at, since the write runs on the worker's
    // thread.
    ASSERT_TRUE(answers.wait_for(3));
    EXPECT_NE(store.find(kTarget), nullptr);
    const auto replies = answers.replies();
    ASSERT_EQ(replies.size(), 3u);
    for (const auto& reply : replies) EXPECT_EQ(reply.value(), Json(nullptr));
  }
  auto_stop.finish();
}

}  // namespace
}  // namespace tavlo
