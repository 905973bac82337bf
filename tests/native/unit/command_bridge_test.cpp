#include "lib/command_bridge.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "ringtone/ringtone.hpp"
#include "support/fake_credential_store.hpp"
#include "support/fake_sound_player.hpp"
#include "support/manual_auto_stop.hpp"

namespace tavlo {
namespace {

using framework::Invocation;
using framework::Json;
using framework::Reply;
using framework::Responder;
using test_support::FakeCredentialStore;

constexpr std::string_view kIdentifier = "uz.tavlo.desktop";
const std::string kTarget = "primary-session.uz.tavlo.desktop";

class CommandBridgeTest : public ::testing::Test {
 protected:
  CommandBridgeTest()
      : services{store, std::string(kIdentifier), [this](bool playing) -> Result<void> {
                   ringtone_calls.push_back(playing);
                   if (ringtone_failure) return fail(*ringtone_failure);
                   return {};
                 }} {}

  // Runs one invocation through the handler; the answers it gave, if any.
  struct Outcome {
    bool recognised;
    std::vector<Reply> replies;
  };
  Outcome invoke(std::string command, Json args = Json::object()) {
    Outcome outcome{false, {}};
    Invocation invocation{
        .command = std::move(command),
        .args = std::move(args),
        .window_label = "main",
        .responder = Responder([&](Reply reply) { outcome.replies.push_back(reply); }),
        .scope = {},
    };
    outcome.recognised = handle_command(services, invocation);
    return outcome;
  }

  // The one answer of a recognised command.
  Reply answer(std::string command, Json args = Json::object()) {
    auto outcome = invoke(std::move(command), std::move(args));
    EXPECT_TRUE(outcome.recognised);
    EXPECT_EQ(outcome.replies.size(), 1u);
    if (outcome.replies.empty()) return fail("no answer");
    return outcome.replies.front();
  }

  FakeCredentialStore store;
  std::vector<bool> ringtone_calls;
  std::optional<std::string> ringtone_failure;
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
  ASSERT_FALSE(accepted.ok());
  EXPECT_EQ(accepted.error(),
            "Attribute 'password encoded as UTF-16' is longer than platform limit of 2560 chars");
}

TEST_F(CommandBridgeTest, StoreFailuresBecomeTheirDisplayTexts) {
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

class CommandBridgeBadArgs : public CommandBridgeTest,
                             public ::testing::WithParamInterface<BadArgsCase> {};

TEST_P(CommandBridgeBadArgs, AreRefusedBeforeAnyEffect) {
  const auto& c = GetParam();
  auto reply = answer(c.command, c.args);
  ASSERT_FALSE(reply.ok());
  EXPECT_EQ(reply.error(), c.text);
  EXPECT_TRUE(ringtone_calls.empty());
  EXPECT_EQ(store.reads + store.writes + store.removes, 0);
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
  for (std::string name : {"Read_Session", "READ_SESSION", "read_session ", "read", "",
                           "plugin:store|get", "set_incoming_ringtone2"}) {
    auto outcome = invoke(name, {{"playing", true}, {"serialized", "s"}});
    EXPECT_FALSE(outcome.recognised) << name;
    EXPECT_TRUE(outcome.replies.empty()) << name;
  }
  EXPECT_TRUE(ringtone_calls.empty());
  EXPECT_EQ(store.reads + store.writes + store.removes, 0);
}

TEST_F(CommandBridgeTest, ArgumentsOtherThanAnObjectCountAsMissingKeys) {
  EXPECT_EQ(answer("read_session", nullptr).value(), Json(nullptr));
  EXPECT_EQ(answer("set_incoming_ringtone", Json::array({true})).error(),
            "invalid args `playing` for command `set_incoming_ringtone`: command "
            "set_incoming_ringtone missing required key playing");
}

TEST(CommandBridgeWiring, HandlerFromTheRingtoneStartsAndStopsIt) {
  FakeCredentialStore store;
  auto player = std::make_shared<test_support::FakeSoundPlayer>();
  test_support::ManualAutoStop auto_stop;
  {
    ringtone::Ringtone ringtone(player, auto_stop.host());
    auto handler = make_command_handler(kIdentifier, store, ringtone);
    std::vector<Reply> replies;
    auto run = [&](std::string command, Json args) {
      return handler(Invocation{
          .command = std::move(command),
          .args = std::move(args),
          .window_label = "person-call",
          .responder = Responder([&](Reply reply) { replies.push_back(reply); }),
          .scope = {},
      });
    };
    EXPECT_TRUE(run("set_incoming_ringtone", {{"playing", true}}));
    EXPECT_TRUE(player->sounding);
    EXPECT_TRUE(run("set_incoming_ringtone", {{"playing", false}}));
    EXPECT_FALSE(player->sounding);
    EXPECT_TRUE(run("write_session", {{"serialized", "s"}}));
    EXPECT_NE(store.find(kTarget), nullptr);
    EXPECT_FALSE(run("Set_Incoming_Ringtone", {{"playing", true}}));
    ASSERT_EQ(replies.size(), 3u);
    for (const auto& reply : replies) EXPECT_EQ(reply.value(), Json(nullptr));
  }
  auto_stop.finish();
}

}  // namespace
}  // namespace tavlo
