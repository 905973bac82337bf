// The HTTP fetch plugin over the libcurl transport: bodies and their caps, redirects and a post,
// against the local HTTPS server of the fixture.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "framework/http_fetch.hpp"
#include "unit/support/http_fetch_transfer_fixture.hpp"

namespace tavlo::fetch_transfer_test {
namespace {

TEST_F(HttpFetchTransferTest, ABodyArrivesInPiecesWhateverItsFraming) {
  const auto body = random_bytes(framework::kFetchChunkBytes * 4 + 123);
  for (const auto framing :
       {TestFraming::ContentLength, TestFraming::Chunked, TestFraming::Close}) {
    route("/media/a.jpg", reply(200, "OK", {{"Content-Type", "image/jpeg"}}, body, framing));
    start();
    const auto sent = get("https://storage.tavlo.uz/media/../media/a.jpg");
    ASSERT_TRUE(sent.ok()) << sent.error();
    EXPECT_EQ(sent->at("status"), 200);
    EXPECT_EQ(sent->at("statusText"), "OK");
    EXPECT_EQ(sent->at("url"), "https://storage.tavlo.uz/media/a.jpg");
    EXPECT_NE(std::find(sent->at("headers").begin(), sent->at("headers").end(),
                        Json::array({"Content-Type", "image/jpeg"})),
              sent->at("headers").end());
    const auto rid = sent->at("rid");
    const auto read = read_all(rid);
    ASSERT_FALSE(read.error) << *read.error;
    EXPECT_TRUE(read.bytes == body) << read.bytes.size() << " of " << body.size() << " bytes";
    EXPECT_GE(read.pieces, 5U);
    EXPECT_LE(read.largest_piece, framework::kFetchChunkBytes);
    // The body's id is gone once it has been read.
    const auto again = call("fetch_read_body", {{"rid", rid}});
    ASSERT_FALSE(again.ok());
    EXPECT_EQ(again.error(), "resource id " + rid.dump() + " is invalid");
  }
  EXPECT_EQ(hosts_asked(), std::vector<std::string>(3, "storage.tavlo.uz"));
}

TEST_F(HttpFetchTransferTest, AnAnnouncedLengthAboveTheCapIsRefusedBeforeTheBodyIsRead) {
  // The server sends the head alone and would hold the body back for ever.
  auto huge = reply(200, "OK", {{"Content-Type", "image/png"}}, "");
  huge.declared_length = kImageCap + 1;
  huge.hold_after = 0;
  route("/huge.png", huge);
  start();
  const auto sent = get("https://media.tavlo.uz/huge.png", {{"maxBodySize", kImageCap}});
  ASSERT_FALSE(sent.ok());
  EXPECT_EQ(sent.error(),
            "the response body of 16777217 bytes is larger than the limit of "
            "16777216 bytes");
  // The transfer is over: its thread ended and the server saw the connection close.
  EXPECT_TRUE(server_->wait_for_hang_ups(1, kPatience));
  EXPECT_TRUE(transport_->wait_until_idle(kPatience));
}

TEST_F(HttpFetchTransferTest, ABodyOfUnannouncedLengthIsStoppedAtTheCap) {
  for (const auto framing : {TestFraming::Chunked, TestFraming::Close}) {
    route("/exact", reply(200, "OK", {}, random_bytes(kSmallCap), framing));
    route("/over", reply(200, "OK", {}, random_bytes(kSmallCap + 1), framing));
    start();

    const auto exact = get("https://storage.tavlo.uz/exact", {{"maxBodySize", kSmallCap}});
    ASSERT_TRUE(exact.ok()) << exact.error();
    const auto whole = read_all(exact->at("rid"));
    ASSERT_FALSE(whole.error) << *whole.error;
    EXPECT_EQ(whole.bytes.size(), kSmallCap);

    const auto over = get("https://storage.tavlo.uz/over", {{"maxBodySize", kSmallCap}});
    ASSERT_TRUE(over.ok()) << over.error();
    const auto cut = read_all(over->at("rid"));
    ASSERT_TRUE(cut.error);
    EXPECT_EQ(*cut.error, "the response body is larger than the limit of 1048576 bytes");
    EXPECT_LE(cut.bytes.size(), kSmallCap);
    EXPECT_TRUE(transport_->wait_until_idle(kPatience));
  }
}

TEST_F(HttpFetchTransferTest, RedirectsWithinTheScopeAreFollowed) {
  route("/first", redirect(302, "https://media.tavlo.uz/second"));
  route("/second", redirect(307, "/third?x=1"));
  route("/third?x=1", reply(200, "OK", {}, "arrived"));
  start();
  const auto sent = get("https://storage.tavlo.uz/first");
  ASSERT_TRUE(sent.ok()) << sent.error();
  EXPECT_EQ(sent->at("status"), 200);
  EXPECT_EQ(sent->at("url"), "https://media.tavlo.uz/third?x=1");
  EXPECT_EQ(read_all(sent->at("rid")).bytes, "arrived");
  EXPECT_EQ(hosts_asked(),
            (std::vector<std::string>{"storage.tavlo.uz", "media.tavlo.uz", "media.tavlo.uz"}));
}

TEST_F(HttpFetchTransferTest, ARedirectOutOfTheScopeFailsWithTheScopeTextForItsUrl) {
  struct Case {
    const char* location;
    const char* refused;  // the URL as the redirect resolves it
  };
  for (const auto& [location, refused] : std::vector<Case>{
           {"https://evil.example/steal", "https://evil.example/steal"},
           {"http://storage.tavlo.uz/plain", "http://storage.tavlo.uz/plain"},
           {"https://storage.tavlo.uz:8443/port", "https://storage.tavlo.uz:8443/port"},
           {"//evil.example/scheme-relative", "https://evil.example/scheme-relative"},
       }) {
    route("/away", redirect(302, location));
    start();
    const auto sent = get("https://storage.tavlo.uz/away");
    ASSERT_FALSE(sent.ok()) << location;
    EXPECT_EQ(sent.error(), std::string(kFetchUrlNotAllowed) + refused);
  }
  // A user name in front of the host is refused whatever the resolver makes of it.
  route("/away", redirect(301, "https://storage.tavlo.uz@evil.example/x"));
  start();
  const auto sent = get("https://storage.tavlo.uz/away");
  ASSERT_FALSE(sent.ok());
  EXPECT_TRUE(sent.error().starts_with(kFetchUrlNotAllowed)) << sent.error();
  // Only the first hop of each went out.
  EXPECT_EQ(hosts_asked(), std::vector<std::string>(5, "storage.tavlo.uz"));
}

TEST_F(HttpFetchTransferTest, RedirectsBeyondTheLimitFailAndALimitOfZeroReturnsTheRedirect) {
  route("/loop", redirect(302, "https://storage.tavlo.uz/loop"));
  start();
  const auto looped = get("https://storage.tavlo.uz/loop", {{"maxRedirections", 3}});
  ASSERT_FALSE(looped.ok());
  EXPECT_EQ(looped.error(), "too many redirects (more than 3)");
  EXPECT_EQ(server_->requests().size(), 4U);

  const auto kept = get("https://storage.tavlo.uz/loop", {{"maxRedirections", 0}});
  ASSERT_TRUE(kept.ok()) << kept.error();
  EXPECT_EQ(kept->at("status"), 302);
  EXPECT_EQ(kept->at("url"), "https://storage.tavlo.uz/loop");
}

TEST_F(HttpFetchTransferTest, APostSendsItsBodyAndA303TurnsItIntoAGet) {
  route("/upload", redirect(303, "/done"));
  route("/done", reply(200, "OK", {}, "ok"));
  start();
  const std::string payload("\x00\x01\xfe\xff payload", 12);
  const auto sent = get("https://storage.tavlo.uz/upload",
                        {{"method", "post"},
                         {"headers", Json::array({Json::array({"Content-Type", "application/x-a"}),
                                                  Json::array({"X-Tavlo", "1"})})},
                         {"data", to_base64(payload)}});
  ASSERT_TRUE(sent.ok()) << sent.error();
  EXPECT_EQ(sent->at("url"), "https://storage.tavlo.uz/done");
  const auto requests = server_->requests();
  ASSERT_EQ(requests.size(), 2U);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].body, payload);
  EXPECT_EQ(requests[0].header("content-type"), "application/x-a");
  EXPECT_EQ(requests[0].header("x-tavlo"), "1");
  EXPECT_EQ(requests[0].header("expect"), std::nullopt);
  EXPECT_EQ(requests[1].method, "GET");
  EXPECT_EQ(requests[1].body, "");
  EXPECT_EQ(requests[1].header("content-type"), std::nullopt);
  EXPECT_EQ(requests[1].header("x-tavlo"), "1");
}
}  // namespace
}  // namespace tavlo::fetch_transfer_test
