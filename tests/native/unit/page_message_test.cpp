// The page-to-shell channel: what a posted body must look like, and the platform's entry into the
// application, which checks the sender and the size before anything of the body is read.

#include "framework/page_message.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/app.hpp"
#include "framework/page_bridge.hpp"
#include "support/allocation_meter.hpp"
#include "support/fake_app.hpp"

namespace tavlo {
namespace {

using framework::Json;

TEST(DecodePageMessage, ReadsTheKeyAndTheArgumentsAsPosted) {
  struct Case {
    std::string body;
    std::string key;
    Json args;
  };
  const std::vector<Case> cases = {
      {R"({"key":"plugin:store|get","args":{"rid":1,"key":"k"}})",
       "plugin:store|get",
       {{"rid", 1}, {"key", "k"}}},
      {R"({"key":"read_session"})", "read_session", Json::object()},
      {R"({"args":{},"key":""})", "", Json::object()},
      // Arguments of another shape are the call's business (the application reads them as {}).
      {R"({"key":"read_session","args":[1,2]})", "read_session", Json::array({1, 2})},
      {R"({"key":"read_session","args":null})", "read_session", nullptr},
      {R"({"key":"k","extra":true})", "k", Json::object()},
  };
  for (const auto& [body, key, args] : cases) {
    const auto decoded = framework::decode_page_message(body);
    ASSERT_TRUE(decoded.ok()) << body << ": " << decoded.error();
    EXPECT_EQ(decoded->key, key) << body;
    EXPECT_EQ(decoded->args, args) << body;
  }
}

TEST(DecodePageMessage, RefusesEverythingButAnObjectWithATextKey) {
  const std::string too_deep =
      R"({"key":"k","args":)" + std::string(100, '[') + std::string(100, ']') + "}";
  for (const auto& body : std::vector<std::string>{
           "", "not json", "{", R"("plugin:store|get")", "42", "null", R"(["key","k"])", "{}",
           R"({"key":42})", R"({"key":null})", R"({"key":["k"]})", R"({"Key":"k"})",
           R"({"key":"k"} trailing)", too_deep}) {
    const auto decoded = framework::decode_page_message(body);
    ASSERT_FALSE(decoded.ok()) << body;
    EXPECT_EQ(decoded.error(), "malformed command message") << body.substr(0, 40);
  }
}

class ReceiveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fake_ = testing::make_fake_app();
    ASSERT_NE(fake_.app, nullptr);
  }

  static constexpr std::string_view kSecret = "top-frame-secret";

  framework::Reply post(std::optional<std::string> body,
                        std::string page_url = "tavlo://localhost/index.html",
                        std::string page_secret = std::string(kSecret)) {
    std::optional<framework::Reply> reply;
    fake_.platform->setup.on_message(
        framework::PostedMessage{"main", std::move(page_url), std::move(body),
                                 std::move(page_secret)},
        framework::Responder([&](framework::Reply r) { reply = std::move(r); }));
    EXPECT_TRUE(reply.has_value()) << "never answered";
    return reply.value_or(framework::Reply(Failure{"unanswered"}));
  }

  testing::FakeApp fake_;
};

TEST_F(ReceiveTest, APostThatIsNoTextOrNoCommandIsMalformedWhateverThePage) {
  for (const auto* page_url : {"tavlo://localhost/index.html", "https://evil.example/"}) {
    for (const auto& body : {std::optional<std::string>(),
                             std::optional<std::string>(R"({"secret":"top-frame-secret","k":1})"),
                             std::optional<std::string>(R"({"secret":"top-frame-secret",)")}) {
      const auto reply = post(body, page_url);
      ASSERT_FALSE(reply.ok()) << page_url;
      EXPECT_EQ(reply.error(), "malformed command message") << page_url;
    }
  }
}

// A refused frame posted read_session with a huge argument list: the shell parsed all of it on
// the main thread before it looked at the secret (seconds, and hundreds of MB, per message).
TEST_F(ReceiveTest, ALargeBodyIsRefusedUnreadUnlessTheTopFrameSentItWithinTheLimit) {
  // {"key":"read_session","args":[1,1,…]} of exactly `bytes`; `piece` fills the list (blanks
  // keep a body that is read cheap to read).
  const auto flood = [](const std::string& head, std::size_t bytes, std::string_view piece) {
    std::string body = head + R"("key":"read_session","args":[1)";
    body.reserve(bytes);
    while (body.size() + piece.size() + 2 <= bytes) body += piece;
    body.append(bytes - body.size() - 2, ' ');
    return body + "]}";
  };
  const std::string without_secret = "{";
  const std::string with_secret = R"({"secret":"top-frame-secret",)";
  constexpr auto kLimit = framework::kMaxPageMessageBytes;
  struct Case {
    std::string head;
    std::size_t bytes;
    std::string_view piece;
    std::string_view error;
    bool read;  // whether the body may be parsed at all
  };
  const std::vector<Case> cases = {
      {without_secret, 2'000'000, ",1", "not allowed from this sender", false},
      {without_secret, 10'000'000, ",1", "not allowed from this sender", false},
      {without_secret, 40'000'000, ",1", "command message too large", false},
      {with_secret, kLimit + 1, " ", "command message too large", false},
      {with_secret, kLimit, " ", "Command read_session not found", true},
  };
  for (const auto& [head, bytes, piece, error, read] : cases) {
    auto body = flood(head, bytes, piece);
    ASSERT_EQ(body.size(), bytes);
    const testing::AllocationMeter meter;
    const auto reply = post(std::move(body));
    ASSERT_FALSE(reply.ok()) << bytes;
    EXPECT_EQ(reply.error(), error) << bytes;
    if (!read) {
      EXPECT_LT(meter.peak_bytes(), 64U * 1024) << bytes;
    }
  }
  // The platform refuses to copy a longer text out of the engine and says so.
  std::optional<framework::Reply> reply;
  fake_.platform->setup.on_message(
      framework::PostedMessage{"main", "tavlo://localhost/index.html", std::nullopt,
                               std::string(kSecret), true},
      framework::Responder([&](framework::Reply r) { reply = std::move(r); }));
  ASSERT_TRUE(reply.has_value());
  EXPECT_EQ(reply->error(), "command message too large");
}

TEST_F(ReceiveTest, AWellFormedPostIsRoutedAsTheCallItMakes) {
  // No application commands here: reaching the end of the routing shows the call was made.
  const auto own = post(R"({"secret":"top-frame-secret","key":"read_session","args":{}})");
  ASSERT_FALSE(own.ok());
  EXPECT_EQ(own.error(), "Command read_session not found");
  const auto foreign = post(R"({"secret":"top-frame-secret","key":"read_session","args":{}})",
                            "https://evil.example/");
  ASSERT_FALSE(foreign.ok());
  EXPECT_EQ(foreign.error(), "Command read_session not allowed by ACL");
}

// A child frame inside the app page posted read_session to the same handler and got the tokens:
// the handler is exposed to every frame, and only the top frame's bridge knows the secret.
TEST_F(ReceiveTest, AMessageWithoutTheTopFramesSecretReachesNothing) {
  const std::vector<std::string> bodies = {
      R"({"key":"read_session","args":{}})",
      R"({"secret":"","key":"read_session"})",
      R"({"secret":"top-frame-secreT","key":"read_session"})",
      R"({"secret":"top-frame-secret ","key":"read_session"})",
      R"({"secret":"top-frame","key":"read_session"})",
      R"({"secret":["top-frame-secret"],"key":"read_session"})",
      R"({"secret":null,"key":"plugin:app|version"})",
      R"({"secret":"wrong","key":"plugin:app|version"})",
      // Only the bridge's own form is read: the secret first, exactly as it writes it.
      R"({"key":"read_session","secret":"top-frame-secret"})",
      R"({ "secret":"top-frame-secret","key":"read_session"})",
      R"({"secret":"top-frame-secret"})",
      R"({"secret":"top-frame-secret","secret":"other","key":"read_session"})",
      "[]",
      "",
  };
  for (const auto& body : bodies) {
    const auto reply = post(body);
    ASSERT_FALSE(reply.ok()) << body;
    EXPECT_EQ(reply.error(), "not allowed from this sender") << body;
  }
  // A web view that gave its page no secret admits no message at all.
  const auto unset = post(R"({"secret":"","key":"plugin:app|version"})", "tavlo://localhost/", "");
  ASSERT_FALSE(unset.ok());
  EXPECT_EQ(unset.error(), "not allowed from this sender");
  // The top frame's own message goes through to the routing (which has no such command here).
  const auto own = post(R"({"secret":"top-frame-secret","key":"read_session"})");
  ASSERT_FALSE(own.ok());
  EXPECT_EQ(own.error(), "Command read_session not found");
}

TEST(PageSecret, IsFreshLongAndComparedWhole) {
  const auto first = framework::new_page_secret();
  const auto second = framework::new_page_secret();
  EXPECT_EQ(first.size(), 64U);
  EXPECT_NE(first, second);
  EXPECT_TRUE(framework::page_secret_matches(first, first));
  EXPECT_FALSE(framework::page_secret_matches(first, second));
  EXPECT_FALSE(framework::page_secret_matches(first, first.substr(0, 63)));
  EXPECT_FALSE(framework::page_secret_matches(first, first + "0"));
  EXPECT_FALSE(framework::page_secret_matches("", ""));
}

}  // namespace
}  // namespace tavlo
