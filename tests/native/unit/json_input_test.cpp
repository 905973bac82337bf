// JSON from outside the program: the nesting limit, and that every place reading such JSON
// refuses a deeply nested document instead of overflowing the stack when it copies or prints it.

#include "framework/json_input.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <string>

#include "framework/app.hpp"
#include "framework/program_install.hpp"
#include "framework/resources.hpp"
#include "framework/store.hpp"
#include "framework/updater.hpp"
#include "framework/window_state.hpp"
#include "support/fake_http_client.hpp"
#include "support/fake_platform.hpp"
#include "support/scratch_dir.hpp"

namespace tavlo {
namespace {

using framework::Json;
using framework::kMaxJsonInputDepth;

// The depth the faults were found with: far past what the stack takes once copied.
constexpr std::size_t kFaultDepth = 100'000;

std::string nested_arrays(std::size_t depth) {
  return std::string(depth, '[') + std::string(depth, ']');
}

TEST(JsonInputTest, NestingDepthCountsOnlyBracketsOutsideStrings) {
  const struct {
    std::string_view text;
    std::size_t depth;
  } cases[] = {
      {"", 0},
      {"42", 0},
      {"[]", 1},
      {R"({"a": [{}, [1]]})", 3},
      {R"("[[[{{{")", 0},
      {R"(["\"[[", 1])", 1},
      {R"(["\\", [[]]])", 3},
      {R"({"k\\\"[": {}})", 2},
      {"]]]][", 1},
      {R"(["unterminated [[[)", 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(framework::json_nesting_depth(c.text), c.depth) << c.text;
  }
}

TEST(JsonInputTest, NestingUpToTheLimitIsAcceptedAndOneMoreIsRefused) {
  const auto at_limit = framework::parse_json_input(nested_arrays(kMaxJsonInputDepth));
  ASSERT_TRUE(at_limit.ok()) << at_limit.error();
  EXPECT_TRUE(at_limit->is_array());

  const auto past = framework::parse_json_input(nested_arrays(kMaxJsonInputDepth + 1));
  ASSERT_FALSE(past.ok());
  EXPECT_EQ(past.error(), framework::json_input_too_deep_text());
  EXPECT_EQ(past.error(), "JSON nested deeper than 64 levels");
}

TEST(JsonInputTest, MalformedTextIsRefusedAsInvalid) {
  for (const std::string_view text : {"", "{", R"({"a":})", "[1,]", "\xff", "nul", "[1] x"}) {
    const auto parsed = framework::parse_json_input(text);
    ASSERT_FALSE(parsed.ok()) << text;
    EXPECT_EQ(parsed.error(), framework::kJsonInputInvalid) << text;
  }
}

TEST(JsonInputTest, BracketsInsideStringsDoNotCountTowardsTheLimit) {
  const auto text = Json{{"body", std::string(kFaultDepth, '[')}}.dump();
  const auto parsed = framework::parse_json_input(text);
  ASSERT_TRUE(parsed.ok()) << parsed.error();
  EXPECT_EQ((*parsed)["body"].get<std::string>().size(), kFaultDepth);
}

// A page message whose arguments nest 100,000 deep overflowed the stack when its arguments were
// copied into the invocation.
TEST(JsonInputTest, DeepPageMessageIsRefusedBeforeItsArgumentsAreCopied) {
  const auto body = R"({"key":"plugin:store|set","args":{"rid":1,"key":"k","value":)" +
                    nested_arrays(kFaultDepth) + "}}";
  const auto parsed = framework::parse_json_input(body);
  ASSERT_FALSE(parsed.ok());
  EXPECT_EQ(parsed.error(), framework::json_input_too_deep_text());
}

TEST(JsonInputTest, DeepStoreFileIsRefusedAsDamaged) {
  const auto loaded = framework::parse_store_text(
      R"({"draft:c1": )" + nested_arrays(kFaultDepth) + "}", "composer.json");
  ASSERT_FALSE(loaded.ok());
  EXPECT_EQ(loaded.error(),
            "the store file composer.json is damaged (JSON nested deeper than 64 levels) and was "
            "left untouched");
}

TEST(JsonInputTest, DeepWindowStateFileRestoresNothing) {
  const auto states = framework::parse_window_states(R"({"main": {"width": 800, "height": 600,)"
                                                     R"( "x": 0, "y": 0, "extra": )" +
                                                     nested_arrays(kFaultDepth) + "}}");
  EXPECT_TRUE(states.empty());
}

TEST(JsonInputTest, DeepInstalledReleaseRecordIsNotAValidRecord) {
  testing::ScratchDir dir("deep-release");
  std::ofstream(dir.path() / framework::kReleaseRecordFile)
      << R"({"identifier": "uz.tavlo.desktop", "version": "0.3.1", "extra": )"
      << nested_arrays(kFaultDepth) << "}";
  const auto record = framework::read_release_record(dir.path());
  ASSERT_FALSE(record.ok());
  EXPECT_NE(record.error().find("is not a valid release record"), std::string::npos)
      << record.error();
}

// A release record of about 200 KB, well under the size cap, crashed the update check.
TEST(JsonInputTest, DeepReleaseRecordFailsTheUpdateCheck) {
  constexpr std::string_view kEndpoint = "https://releases.tavlo.test/latest.json";
  auto http = std::make_shared<testing::FakeHttpClient>();
  const auto record = R"({"version": "9.0.0", "notes": )" + nested_arrays(kFaultDepth) + "}";
  ASSERT_LT(record.size(), framework::kMaxReleaseRecordBytes);
  http->respond(std::string(kEndpoint), {200, record});

  framework::Context context;
  context.config.identifier = "uz.tavlo.desktop";
  context.config.version_text = "0.3.1";
  context.config.version = {0, 3, 1, {}};
  context.config.updater.endpoints = {std::string(kEndpoint)};
  framework::Builder builder([] { return std::make_unique<testing::FakePlatform>(); });
  builder.plugin(std::make_unique<framework::ResourcesPlugin>());
  builder.plugin(std::make_unique<framework::UpdaterPlugin>(
      http, framework::InstallTarget{std::filesystem::temp_directory_path(), "tavlo"}));
  auto app = builder.build(std::move(context));
  ASSERT_TRUE(app.ok()) << app.error();

  auto promise = std::make_shared<std::promise<framework::Reply>>();
  auto answer = promise->get_future();
  framework::Invocation invocation{
      "check",
      Json::object(),
      "main",
      framework::Responder([promise](framework::Reply reply) { promise->set_value(reply); }),
      {}};
  ASSERT_TRUE((*app)->plugin<framework::UpdaterPlugin>()->handle(**app, invocation));
  ASSERT_EQ(answer.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  const auto reply = answer.get();
  ASSERT_FALSE(reply.ok());
  EXPECT_EQ(reply.error(),
            "could not fetch a valid release record from the update endpoints: the release "
            "record is not valid JSON");
}

}  // namespace
}  // namespace tavlo
