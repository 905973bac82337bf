// The HTTP fetch plugin without the network: which URLs each command's scope admits, how a URL is
// read, and the shape of what the page sends.

#include "framework/http_fetch.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/app.hpp"
#include "framework/context.hpp"
#include "framework/fetch_url.hpp"
#include "support/fake_platform.hpp"

namespace tavlo {
namespace {

using framework::CommandScope;
using framework::FetchUrl;
using framework::Json;
using framework::kFetchUrlNotAllowed;
using framework::Reply;
using framework::Responder;

Json header_list(const std::vector<std::pair<std::string, std::string>>& headers) {
  Json list = Json::array();
  for (const auto& [name, value] : headers) list.push_back(Json::array({name, value}));
  return list;
}

Json fetch_args(const std::string& url, Json extra = Json::object()) {
  Json config = {{"method", "GET"}, {"url", url}, {"headers", Json::array()}, {"data", nullptr}};
  for (const auto& [key, value] : extra.items()) config[key] = value;
  return {{"clientConfig", config}};
}

class HttpFetchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    framework::Builder builder([] { return std::make_unique<testing::FakePlatform>(); });
    // No transport: nothing here may reach a network.
    builder.plugin(std::make_unique<framework::HttpFetchPlugin>());
    auto app = builder.build(build_generated_context(generated_asset_descriptor()));
    ASSERT_TRUE(app.ok()) << app.error();
    app_ = std::move(app.value());
  }

  // As the page sends it, through the grants of the calling window.
  Reply call(const std::string& command, Json args, std::string window = "main") {
    std::optional<Reply> reply;
    app_->dispatch({std::move(window), std::string(framework::kAppOrigin), "plugin:http|" + command,
                    std::move(args)},
                   Responder([&](Reply r) { reply = std::move(r); }));
    if (!reply) return fail("no answer");
    return *reply;
  }

  // Straight to the plugin with a scope of the test's own.
  Reply call_with_scope(const std::string& command, Json args, CommandScope scope) {
    std::optional<Reply> reply;
    framework::Invocation invocation{command, std::move(args), "main",
                                     Responder([&](Reply r) { reply = std::move(r); }),
                                     std::move(scope)};
    EXPECT_TRUE(app_->plugin<framework::HttpFetchPlugin>()->handle(*app_, invocation));
    if (!reply) return fail("no answer");
    return *reply;
  }

  std::unique_ptr<framework::App> app_;
};

TEST_F(HttpFetchTest, MainWindowMayFetchHttpsOnTheTwoMediaHosts) {
  for (const auto* url : {
           "https://storage.tavlo.uz/media/a.jpg",
           "https://media.tavlo.uz/v/clip.mp4?sig=abc%2F&x=1#t=3",
           "HTTPS://STORAGE.TAVLO.UZ/Case/Kept.PNG",
           "https://storage.tavlo.uz",
           "https://storage.tavlo.uz:443/default-port",
           "https://media.tavlo.uz/a/../b/./c",
       }) {
    const auto reply = call("fetch", fetch_args(url));
    ASSERT_TRUE(reply.ok()) << url << ": " << reply.error();
    EXPECT_TRUE(reply.value().is_number_unsigned()) << url;
  }
}

TEST_F(HttpFetchTest, EveryOtherUrlIsRefusedWithTheScopeText) {
  for (const std::string url : {
           // another host, or the media hosts inside another name
           "https://evil.example/a.jpg",
           "https://tavlo.uz/a.jpg",
           "https://evilstorage.tavlo.uz/a",
           "https://storage.tavlo.uz.evil.example/a",
           "https://storage.tavlo.uz./a",
           // plain http, other schemes, no scheme
           "http://storage.tavlo.uz/a.jpg",
           "http://media.tavlo.uz/a.mp4",
           "ftp://storage.tavlo.uz/a",
           "file:///etc/passwd",
           "data:image/png;base64,AAAA",
           "storage.tavlo.uz/a.jpg",
           "//storage.tavlo.uz/a.jpg",
           "https:/storage.tavlo.uz/a",
           "https:storage.tavlo.uz/a",
           // user information in front of or around the host
           "https://storage.tavlo.uz@evil.example/",
           "https://storage.tavlo.uz:443@evil.example/",
           "https://evil.example@storage.tavlo.uz/a",
           "https://user:pass@storage.tavlo.uz/a",
           "https://storage.tavlo.uz\\@evil.example/",
           "https://storage.tavlo.uz\\.evil.example/",
           "https://storage.tavlo.uz%2F@evil.example/",
           // look-alike hosts: Cyrillic letters, their punycode, a percent-encoded dot
           "https://st\xD0\xBErage.tavlo.uz/a",
           "https://xn--strage-4ve.tavlo.uz/a",
           "https://xn--storage-5ze.tavlo.uz/a",
           "https://storage%2Etavlo.uz/a",
           "https://storage\xE3\x80\x82tavlo.uz/a",
           // another port, spaces and control characters
           "https://storage.tavlo.uz:8443/a",
           "https://storage.tavlo.uz:0/a",
           "https://storage.tavlo.uz:99999/a",
           " https://storage.tavlo.uz/a",
           "https://storage.tavlo.uz/a b",
           "https://storage.tavlo.uz/a\nfile:///etc/passwd",
           "https://storage.tavlo.uz/\t",
           "",
       }) {
    const auto reply = call("fetch", fetch_args(url));
    ASSERT_FALSE(reply.ok()) << url;
    EXPECT_EQ(reply.error(), std::string(kFetchUrlNotAllowed) + url);
  }
}

TEST_F(HttpFetchTest, CallWindowsMayCallNoFetchCommand) {
  for (const auto* command :
       {"fetch", "fetch_send", "fetch_read_body", "fetch_cancel", "fetch_cancel_body"}) {
    for (const auto* window : {"person-call", "group-call"}) {
      const auto reply = call(command, fetch_args("https://storage.tavlo.uz/a.jpg"), window);
      ASSERT_FALSE(reply.ok());
      EXPECT_EQ(reply.error(),
                std::string("Command plugin:http|") + command + " not allowed by ACL");
    }
  }
}

TEST_F(HttpFetchTest, TheSendIsCheckedAgainstItsOwnScope) {
  const CommandScope wide{{{{"url", "https://*"}}}, {}};
  const CommandScope media{{{{"url", "https://media.tavlo.uz/**"}}}, {}};
  const auto rid = call_with_scope("fetch", fetch_args("https://other.example/a"), wide);
  ASSERT_TRUE(rid.ok()) << rid.error();
  const auto sent = call_with_scope("fetch_send", {{"rid", rid.value()}}, media);
  ASSERT_FALSE(sent.ok());
  EXPECT_EQ(sent.error(), std::string(kFetchUrlNotAllowed) + "https://other.example/a");
  // The refused send used the request up.
  const auto again = call_with_scope("fetch_send", {{"rid", rid.value()}}, wide);
  ASSERT_FALSE(again.ok());
  EXPECT_EQ(again.error(), "resource id " + rid.value().dump() + " is invalid");
}

TEST_F(HttpFetchTest, ADeniedPatternWinsOverAnAllowedOne) {
  const CommandScope scope{{{{"url", "https://*"}}}, {{{"url", "https://blocked.example/**"}}}};
  EXPECT_TRUE(call_with_scope("fetch", fetch_args("https://ok.example/x"), scope).ok());
  const auto refused = call_with_scope("fetch", fetch_args("https://blocked.example/x"), scope);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), std::string(kFetchUrlNotAllowed) + "https://blocked.example/x");
}

TEST_F(HttpFetchTest, WithoutATransportASendFailsAndCancellingStillWorks) {
  const auto sent_rid = call("fetch", fetch_args("https://storage.tavlo.uz/a"));
  ASSERT_TRUE(sent_rid.ok());
  const auto sent = call("fetch_send", {{"rid", sent_rid.value()}});
  ASSERT_FALSE(sent.ok());
  EXPECT_EQ(sent.error(), "the HTTP fetch has no transport");

  const auto cancelled_rid = call("fetch", fetch_args("https://storage.tavlo.uz/a"));
  ASSERT_TRUE(cancelled_rid.ok());
  const auto cancelled = call("fetch_cancel", {{"rid", cancelled_rid.value()}});
  ASSERT_TRUE(cancelled.ok()) << cancelled.error();
  // Both requests are used up.
  for (const auto& rid : {sent_rid.value(), cancelled_rid.value()}) {
    const auto again = call("fetch_send", {{"rid", rid}});
    ASSERT_FALSE(again.ok());
    EXPECT_EQ(again.error(), "resource id " + rid.dump() + " is invalid");
  }
}

TEST_F(HttpFetchTest, ClientConfigsOfTheWrongShapeAreRefused) {
  const std::string url = "https://storage.tavlo.uz/a";
  struct Case {
    Json args;
    std::string error;
  };
  const std::vector<Case> cases = {
      {Json::object(),
       "invalid args `clientConfig` for command `fetch`: command fetch missing required key "
       "clientConfig"},
      {{{"clientConfig", {{"url", url}}}},
       "invalid args `method` for command `fetch`: command fetch missing required key method"},
      {fetch_args(url, {{"method", "CONNECT"}}),
       "invalid args `method` for command `fetch`: the method CONNECT is not supported"},
      {fetch_args(url, {{"method", "TRACE"}}),
       "invalid args `method` for command `fetch`: the method TRACE is not supported"},
      {fetch_args(url, {{"headers", header_list({{"Host", "evil.example"}})}}),
       "invalid args `headers` for command `fetch`: the header Host is set by the fetch itself"},
      {fetch_args(url, {{"headers", header_list({{"cookie", "sid=1"}})}}),
       "invalid args `headers` for command `fetch`: the header cookie is set by the fetch itself"},
      {fetch_args(url, {{"headers", header_list({{"Transfer-Encoding", "chunked"}})}}),
       "invalid args `headers` for command `fetch`: the header Transfer-Encoding is set by the "
       "fetch itself"},
      {fetch_args(url, {{"headers", header_list({{"Proxy-Authorization", "Basic eDp5"}})}}),
       "invalid args `headers` for command `fetch`: the header Proxy-Authorization is set by the "
       "fetch itself"},
      {fetch_args(url, {{"headers", header_list({{"X-A", "1\r\nHost: evil.example"}})}}),
       "invalid args `headers` for command `fetch`: the value of the header X-A contains a "
       "control character"},
      {fetch_args(url, {{"headers", header_list({{"X A", "1"}})}}),
       "invalid args `headers` for command `fetch`: \"X A\" is not a header name"},
      {fetch_args(url, {{"headers", Json::array({Json::array({"only-a-name"})})}}),
       "invalid args `headers` for command `fetch`: invalid type: sequence, expected a list of "
       "[name, value] pairs of strings"},
      {fetch_args(url, {{"data", "aGVsbG8="}}),
       "invalid args `data` for command `fetch`: a GET or HEAD request has no body"},
      {fetch_args(url, {{"method", "POST"}, {"data", "not base64!"}}),
       "invalid args `data` for command `fetch`: the body is not valid base64"},
      {fetch_args(url, {{"method", "POST"}, {"data", Json::array({1, 2})}}),
       "invalid args `data` for command `fetch`: invalid type: sequence, expected base64 text or "
       "null"},
      {fetch_args(url, {{"maxBodySize", -1}}),
       "invalid args `maxBodySize` for command `fetch`: invalid value: integer `-1`, expected an "
       "unsigned integer"},
  };
  for (const auto& [args, error] : cases) {
    const auto reply = call("fetch", args);
    ASSERT_FALSE(reply.ok()) << args.dump();
    EXPECT_EQ(reply.error(), error) << args.dump();
  }
}

TEST_F(HttpFetchTest, IdsOfTheWrongKindAreInvalid) {
  for (const auto* command :
       {"fetch_send", "fetch_read_body", "fetch_cancel", "fetch_cancel_body"}) {
    const auto reply = call(command, {{"rid", 999}});
    ASSERT_FALSE(reply.ok()) << command;
    EXPECT_EQ(reply.error(), "resource id 999 is invalid") << command;
  }
  // A request is no body, and the other way round.
  const auto rid = call("fetch", fetch_args("https://storage.tavlo.uz/a"));
  ASSERT_TRUE(rid.ok());
  EXPECT_FALSE(call("fetch_read_body", {{"rid", rid.value()}}).ok());
  EXPECT_FALSE(call("fetch_cancel_body", {{"rid", rid.value()}}).ok());
}

TEST(FetchUrlTest, UrlsAreReadIntoTheirCanonicalForm) {
  struct Case {
    const char* given;
    const char* canonical;
  };
  for (const auto& [given, canonical] : std::vector<Case>{
           {"https://storage.tavlo.uz", "https://storage.tavlo.uz/"},
           {"HTTPS://Storage.Tavlo.UZ/Path/Kept", "https://storage.tavlo.uz/Path/Kept"},
           {"https://storage.tavlo.uz:443/a", "https://storage.tavlo.uz/a"},
           {"http://storage.tavlo.uz:80/a", "http://storage.tavlo.uz/a"},
           {"https://storage.tavlo.uz:8443/a", "https://storage.tavlo.uz:8443/a"},
           {"https://storage.tavlo.uz/a/b/../c/./d", "https://storage.tavlo.uz/a/c/d"},
           {"https://storage.tavlo.uz/../../etc", "https://storage.tavlo.uz/etc"},
           {"https://storage.tavlo.uz/a/..", "https://storage.tavlo.uz/"},
           {"https://storage.tavlo.uz/a/b/.", "https://storage.tavlo.uz/a/b/"},
           {"https://storage.tavlo.uz/a//b", "https://storage.tavlo.uz/a//b"},
           {"https://storage.tavlo.uz?q=1", "https://storage.tavlo.uz/?q=1"},
           {"https://storage.tavlo.uz/a?q=/../x#frag", "https://storage.tavlo.uz/a?q=/../x"},
           {"https://storage.tavlo.uz/a#frag?not-a-query", "https://storage.tavlo.uz/a"},
           {"https://storage.tavlo.uz/%2e%2e/a%20b", "https://storage.tavlo.uz/%2e%2e/a%20b"},
       }) {
    const auto url = framework::parse_fetch_url(given);
    ASSERT_TRUE(url.ok()) << given << ": " << url.error();
    EXPECT_EQ(url->text(), canonical) << given;
  }
}

TEST(FetchUrlTest, TheHostIsKeptApartFromThePath) {
  const auto url = framework::parse_fetch_url("https://Media.Tavlo.uz:8443/a/b?c=d@e");
  ASSERT_TRUE(url.ok()) << url.error();
  EXPECT_EQ(*url, (FetchUrl{"https", "media.tavlo.uz", 8443, "/a/b", "c=d@e"}));
}

}  // namespace
}  // namespace tavlo
