// The HTTP fetch plugin over the libcurl transport around its transfers: cancelling one, cookies
// across restarts and hosts, a server the system does not trust, the environment's proxy, and a
// libcurl that refuses an option.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "framework/http_fetch.hpp"
#include "support/refused_curl_option.hpp"
#include "unit/support/http_fetch_transfer_fixture.hpp"

namespace tavlo::fetch_transfer_test {
namespace {

TEST_F(HttpFetchTransferTest, CancellingMidBodyStopsTheTransfer) {
  // More than the read-ahead, then the server waits for the client to go.
  const auto body = random_bytes(8 * 1024 * 1024);
  auto slow = reply(200, "OK", {}, body);
  slow.hold_after = framework::kFetchChunkBytes + 1000;
  route("/video.mp4", slow);
  start();
  const auto sent = get("https://media.tavlo.uz/video.mp4");
  ASSERT_TRUE(sent.ok()) << sent.error();
  const auto rid = sent->at("rid");

  // Read all the server sent; the next read waits for bytes that never come.
  std::size_t received = 0;
  while (received < *slow.hold_after) {
    const auto piece = call("fetch_read_body", {{"rid", rid}});
    ASSERT_TRUE(piece.ok()) << piece.error();
    ASSERT_FALSE(piece->at("done").get<bool>());
    received += from_base64(piece->at("data").get<std::string>()).size();
  }
  EXPECT_EQ(received, *slow.hold_after);
  PendingReply waiting;
  send("fetch_read_body", {{"rid", rid}}, waiting);
  EXPECT_EQ(transport_->running_transfers(), 1U);

  const auto cancelled = call("fetch_cancel_body", {{"rid", rid}});
  ASSERT_TRUE(cancelled.ok()) << cancelled.error();
  const auto pending = waiting.wait();
  ASSERT_FALSE(pending.ok());
  EXPECT_EQ(pending.error(), framework::kFetchBodyCancelled);
  EXPECT_TRUE(server_->wait_for_hang_ups(1, kPatience));
  EXPECT_TRUE(transport_->wait_until_idle(kPatience));
  EXPECT_EQ(transport_->running_transfers(), 0U);
  EXPECT_FALSE(call("fetch_read_body", {{"rid", rid}}).ok());
}

TEST_F(HttpFetchTransferTest, CancellingASendThatWaitsForItsAnswerStopsTheTransfer) {
  auto silent = reply(200, "OK", {}, "");
  silent.hold_head = true;
  route("/silent", silent);
  start();
  const auto rid = fetch("https://storage.tavlo.uz/silent");
  ASSERT_TRUE(rid.ok()) << rid.error();
  PendingReply sending;
  send("fetch_send", {{"rid", rid.value()}}, sending);
  // Cancelled only once the request is at the server.
  ASSERT_TRUE(server_->wait_for_requests(1, kPatience));
  EXPECT_FALSE(sending.answered());
  const auto cancelled = call("fetch_cancel", {{"rid", rid.value()}});
  ASSERT_TRUE(cancelled.ok()) << cancelled.error();
  const auto answer = sending.wait();
  ASSERT_FALSE(answer.ok());
  EXPECT_EQ(answer.error(), framework::kFetchCancelled);
  EXPECT_TRUE(server_->wait_for_hang_ups(1, kPatience));
  EXPECT_TRUE(transport_->wait_until_idle(kPatience));
}

TEST_F(HttpFetchTransferTest, CookiesAreKeptAcrossARestart) {
  route("/login", reply(200, "OK",
                        {{"Set-Cookie", "sid=s3cret; Max-Age=3600; Path=/; Secure; HttpOnly"},
                         {"Set-Cookie", "theme=dark; Max-Age=3600; Path=/"}},
                        "hello"));
  route("/whoami", reply(200, "OK", {}, "you"));
  start();
  ASSERT_TRUE(get("https://storage.tavlo.uz/login").ok());

  const auto dir = data_.path() / "uz.tavlo.desktop";
  const auto jar = dir / std::string(framework::kFetchCookieFile);
  ASSERT_TRUE(std::filesystem::exists(jar));
  // Written through a temporary file that is gone once renamed into place.
  std::size_t files = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir)) ++files;
  EXPECT_EQ(files, 1U);

  start();  // a new process: a new transport with an empty jar, filled from the file
  ASSERT_TRUE(get("https://storage.tavlo.uz/whoami").ok());
  const auto requests = server_->requests();
  ASSERT_EQ(requests.size(), 2U);
  EXPECT_EQ(requests[0].header("cookie"), std::nullopt);
  const auto cookie = requests[1].header("cookie").value_or("");
  EXPECT_NE(cookie.find("sid=s3cret"), std::string::npos) << cookie;
  EXPECT_NE(cookie.find("theme=dark"), std::string::npos) << cookie;
}

TEST_F(HttpFetchTransferTest, CookiesGoOnlyToTheHostThatSetThem) {
  route("/login",
        reply(200, "OK", {{"Set-Cookie", "sid=s3cret; Max-Age=3600; Path=/; Secure"}}, ""));
  route("/other", reply(200, "OK", {}, ""));
  start();
  ASSERT_TRUE(get("https://storage.tavlo.uz/login").ok());
  ASSERT_TRUE(get("https://media.tavlo.uz/other").ok());
  const auto requests = server_->requests();
  ASSERT_EQ(requests.size(), 2U);
  EXPECT_EQ(requests[1].header("cookie"), std::nullopt);
}

TEST_F(HttpFetchTransferTest, AServerTheSystemDoesNotTrustIsRefused) {
  route("/a.jpg", reply(200, "OK", {}, "secret"));
  auto options = trusting_options();
  options.extra_ca_pem.clear();
  start(options);
  const auto sent = get("https://storage.tavlo.uz/a.jpg");
  ASSERT_FALSE(sent.ok());
  EXPECT_TRUE(sent.error().starts_with("HTTP request to https://storage.tavlo.uz/a.jpg failed: "))
      << sent.error();
  EXPECT_TRUE(server_->requests().empty());
}

TEST_F(HttpFetchTransferTest, TheEnvironmentsProxyCarriesTheRequest) {
  testing::ConnectProxy proxy;
  setenv("https_proxy", ("http://127.0.0.1:" + std::to_string(proxy.port())).c_str(), 1);
  route("/via-proxy", reply(200, "OK", {}, "tunnelled"));
  start();
  const auto sent = get("https://storage.tavlo.uz/via-proxy");
  ASSERT_TRUE(sent.ok()) << sent.error();
  EXPECT_EQ(read_all(sent->at("rid")).bytes, "tunnelled");
  EXPECT_EQ(proxy.tunnels().size(), 1U);
  EXPECT_EQ(hosts_asked(), std::vector<std::string>{"storage.tavlo.uz"});
}

TEST_F(HttpFetchTransferTest, AnOptionLibcurlRefusesStopsTheRequestBeforeItIsSent) {
  route("/a.jpg", reply(200, "OK", {}, "picture"));
  start();
  // Each one a guard the request must not go out without.
  for (const auto& [option, name] : std::vector<std::pair<CURLoption, std::string>>{
           {CURLOPT_PROTOCOLS_STR, "PROTOCOLS_STR"},
           {CURLOPT_SSLVERSION, "SSLVERSION"},
           {CURLOPT_CONNECT_TO, "CONNECT_TO"},
           {CURLOPT_SSL_CTX_FUNCTION, "SSL_CTX_FUNCTION"},
           {CURLOPT_HTTPHEADER, "HTTPHEADER"},
       }) {
    SCOPED_TRACE(name);
    const testing::RefusedCurlOption refused(option);
    const auto sent = get("https://storage.tavlo.uz/a.jpg");
    ASSERT_FALSE(sent.ok());
    EXPECT_EQ(sent.error(), "cannot set up the HTTP request: libcurl refused CURLOPT_" + name +
                                " (An unknown option was passed in to libcurl)");
  }
  EXPECT_TRUE(server_->requests().empty());
  // Nothing else stood in the way: with every option taken, the same request goes through.
  const auto sent = get("https://storage.tavlo.uz/a.jpg");
  ASSERT_TRUE(sent.ok()) << sent.error();
  EXPECT_EQ(read_all(sent->at("rid")).bytes, "picture");
}

}  // namespace
}  // namespace tavlo::fetch_transfer_test
