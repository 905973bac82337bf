// The updater over fake HTTP: what a check answers, the arguments and addresses it refuses, and
// which versions count as newer. Downloads and installs are in updater_install_test.cpp.

#include "framework/updater.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>

#include "framework/semantic_version.hpp"
#include "support/fake_http_client.hpp"
#include "support/updater_fixture.hpp"

namespace tavlo {
namespace {

using framework::Invocation;
using framework::Json;
using framework::Reply;
using framework::Responder;
using testing::FakeHttpResponse;
using testing::kEndpoint;
using testing::manifest;
using testing::program_archive;
using testing::UpdaterTest;

// The app under test runs 0.3.1, so 0.4.0 is newer and the answer is an object instead of null.
// The `rid` in it is a number because that is how a page names the held release later:
// `download_and_install` takes an argument of the same name.
TEST_F(UpdaterTest, CheckDescribesANewerReleaseAndHoldsIt) {
  publish("0.4.0", program_archive());
  const auto found = call("updater", "check", {{"timeout", 30000}});
  ASSERT_TRUE(found.ok()) << found.error();
  EXPECT_EQ((*found)["currentVersion"], "0.3.1");
  EXPECT_EQ((*found)["version"], "0.4.0");
  EXPECT_EQ((*found)["date"], "2024-05-01T10:00:00Z");
  EXPECT_EQ((*found)["body"], "Tezroq va barqarorroq.");
  EXPECT_EQ((*found)["rawJson"]["version"], "0.4.0");
  EXPECT_TRUE((*found)["rid"].is_number_unsigned());

  // One check makes exactly one request. The timeout argument is a count of milliseconds, and
  // https alone is allowed on the request itself, not just in the endpoint's address.
  const auto requests = http_->requests();
  ASSERT_EQ(requests.size(), 1U);
  EXPECT_EQ(requests[0].url, kEndpoint);
  EXPECT_EQ(requests[0].timeout, std::chrono::milliseconds(30000));
  EXPECT_EQ(requests[0].schemes, framework::HttpSchemes::HttpsOnly);
}

TEST_F(UpdaterTest, CheckAnswersNullUnlessTheReleaseIsNewer) {
  // 0.3.1 is the running version, 0.3.0 and 0.2.9 are lower, and 0.3.1-rc.1 is lower too because a
  // pre-release ranks before its own release. Having nothing newer is a success with a null value,
  // so a caller must not treat it as an error.
  for (const auto* version : {"0.3.1", "0.3.0", "0.2.9", "0.3.1-rc.1"}) {
    publish(version, program_archive(version));
    const auto found = call("updater", "check");
    ASSERT_TRUE(found.ok()) << version << ": " << found.error();
    EXPECT_TRUE(found->is_null()) << version;
  }
  // A 204 status is the other way to say there is nothing newer. It succeeds with null without a
  // release record to compare.
  http_->respond(std::string(kEndpoint), {204, ""});
  EXPECT_EQ(call("updater", "check").value(), nullptr);
}

TEST_F(UpdaterTest, CheckWithoutATimeOutUsesTheDefault) {
  // Publishing the running version keeps the answer at null, as only the request's timeout matters
  // here.
  publish("0.3.1", program_archive("0.3.1"));
  ASSERT_TRUE(call("updater", "check").ok());
  EXPECT_EQ(http_->requests().back().timeout, framework::kDefaultCheckTimeout);
}

TEST_F(UpdaterTest, CheckFailsOnAnUnusableAnswer) {
  struct Case {
    const char* what;
    FakeHttpResponse response;
    const char* error;
  };
  // Each row breaks the answer at a later point than a plain success would need: status, JSON,
  // version, platform entry, its fields. The last row is one byte over the limit and all spaces,
  // which is not valid JSON either, so its text shows that the size is checked before parsing. Two
  // texts name linux-x86_64 and hold only when the updater takes that as its platform.
  const Case cases[] = {
      {"server error", {500, "oops"}, "the update endpoint answered with HTTP status 500"},
      {"not JSON", {200, "<html>"}, "the release record is not valid JSON"},
      {"no version", {200, R"({"platforms":{}})"}, "the release record has no version"},
      {"bad version",
       {200, R"({"version":"four"})"},
       "the release record's version is not a semantic version: four"},
      {"no build for this platform",
       {200, R"({"version":"0.4.0","platforms":{}})"},
       "the release 0.4.0 has no build for linux-x86_64"},
      {"build without signature",
       {200, R"({"version":"0.4.0","platforms":{"linux-x86_64":{"url":"https://x"}}})"},
       "the release record's build for linux-x86_64 needs a url and a signature"},
      {"huge answer",
       {200, std::string(framework::kMaxReleaseRecordBytes + 1, ' ')},
       "the release record is too large"},
  };
  for (const auto& c : cases) {
    http_->respond(std::string(kEndpoint), c.response);
    const auto found = call("updater", "check");
    ASSERT_FALSE(found.ok()) << c.what;
    EXPECT_THAT(found.error(), ::testing::HasSubstr(c.error)) << c.what;
  }
}

TEST_F(UpdaterTest, MalformedArgumentsAreRefusedBeforeAnyWork) {
  struct Case {
    const char* command;
    Json args;
    const char* error;
  };
  // The rows cover a wrong type and a missing argument, and the text names the argument exactly as
  // the caller spells it. No check runs first, so rid 1 comes from no found release, yet the error
  // is still about `onEvent`: the arguments' form is judged before the rid is looked up.
  const Case cases[] = {
      {"check", {{"timeout", "soon"}}, "invalid args `timeout` for command `check`"},
      {"download_and_install",
       {{"onEvent", "1"}},
       "invalid args `rid` for command `download_and_install`"},
      {"download_and_install",
       {{"rid", 1}},
       "invalid args `onEvent` for command `download_and_install`"},
      {"download_and_install",
       {{"rid", 1}, {"onEvent", Json::object()}},
       "invalid args `onEvent` for command `download_and_install`"},
      {"install", {{"updateRid", 1}}, "invalid args `bytesRid` for command `install`"},
  };
  for (const auto& c : cases) {
    const auto reply = call("updater", c.command, c.args);
    ASSERT_FALSE(reply.ok()) << c.command;
    EXPECT_THAT(reply.error(), ::testing::HasSubstr(c.error)) << c.command;
  }
  // The request log spans the whole loop, so this one look covers every row.
  EXPECT_TRUE(http_->requests().empty());
}

TEST_F(UpdaterTest, ArtifactsAreOnlyDownloadedOverHttps) {
  const auto archive = program_archive();
  const std::string plain = "http://releases.tavlo.test/tavlo-0.4.0.tar";
  // The signature is made from the same archive that is served below, which leaves the http
  // address as the only reason to refuse.
  http_->respond(std::string(kEndpoint),
                 {200, manifest("0.4.0", keys_.signature_config(archive), plain).dump()});
  // The plain address has a good answer ready, so a download that was wrongly tried would show up
  // as a second request.
  http_->respond(plain, {200, archive});
  const auto installed = download_and_install();
  ASSERT_FALSE(installed.ok());
  EXPECT_EQ(installed.error(), "the update must be downloaded over https: " + plain);
  EXPECT_EQ(http_->requests().size(), 1U);  // the check alone
}

TEST_F(UpdaterTest, EndpointsMustUseHttps) {
  // The fixture's app is released before its client is replaced. The new app gets a fresh client,
  // with an empty request log, and a plain http endpoint as its only one.
  app_.reset();
  http_ = std::make_shared<testing::FakeHttpClient>();
  framework::Context context;
  context.config.version = {0, 3, 1, {}};
  context.config.updater.endpoints = {"http://releases.tavlo.test/latest.json"};
  framework::Builder builder([] { return std::make_unique<testing::FakePlatform>(); });
  builder.plugin(std::make_unique<framework::UpdaterPlugin>(http_));
  app_ = std::move(builder.build(std::move(context)).value());
  auto* plugin = app_->plugin<framework::UpdaterPlugin>();
  // The reply comes through a callback, so a promise carries it back to the test. The lambda holds
  // `promise` by reference, which is sound because `get()` below blocks until the reply has been
  // set.
  std::promise<Reply> promise;
  plugin->handle(*app_, Invocation{"check",
                                   Json::object(),
                                   "main",
                                   Responder([&](Reply r) { promise.set_value(std::move(r)); }),
                                   {}});
  const auto reply = promise.get_future().get();
  ASSERT_FALSE(reply.ok());
  EXPECT_THAT(reply.error(), ::testing::HasSubstr("the update endpoint must use https"));
  EXPECT_TRUE(http_->requests().empty());
}

TEST(UpdaterVersionTest, PrecedenceFollowsSemanticVersioning) {
  // Each version is newer than the one before it.
  const char* ordered[] = {"0.3.0",      "0.3.1-alpha",  "0.3.1-alpha.1", "0.3.1-alpha.beta",
                           "0.3.1-beta", "0.3.1-beta.2", "0.3.1-beta.11", "0.3.1-rc.1",
                           "0.3.1",      "0.3.10",       "0.10.0",        "1.0.0"};
  // Neighbours are compared both ways, so a comparison that is right in one direction only still
  // fails. Numeric parts compare as numbers: beta.2 comes before beta.11, and 0.3.10 before
  // 0.10.0, though text order would reverse both. A numeric identifier also ranks below a word,
  // hence alpha.1 before alpha.beta.
  for (std::size_t i = 1; i < std::size(ordered); ++i) {
    const auto older = *framework::parse_semantic_version(ordered[i - 1]);
    const auto newer = *framework::parse_semantic_version(ordered[i]);
    EXPECT_TRUE(framework::compare_versions(older, newer) < 0)
        << ordered[i - 1] << " < " << ordered[i];
    EXPECT_TRUE(framework::compare_versions(newer, older) > 0)
        << ordered[i] << " > " << ordered[i - 1];
  }
  // Build metadata after the plus sign takes no part in precedence, so the two compare as equal.
  const auto same = *framework::parse_semantic_version("0.3.1+build.5");
  EXPECT_TRUE(framework::compare_versions(same, *framework::parse_semantic_version("0.3.1")) == 0);
}

}  // namespace
}  // namespace tavlo
