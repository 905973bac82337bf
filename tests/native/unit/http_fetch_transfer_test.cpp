// The HTTP fetch plugin over the libcurl transport, against a local HTTPS server whose certificate
// authority is made for the test and trusted through the transport's test-only setting. The media
// hosts' names are kept in the URLs and the certificate; only the connection goes to 127.0.0.1.

#include <gtest/gtest.h>
#include <sodium.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "framework/app.hpp"
#include "framework/context.hpp"
#include "framework/http_fetch.hpp"
#include "platform/linux/curl_fetch_transport.hpp"
#include "support/fake_platform.hpp"
#include "support/scratch_dir.hpp"
#include "support/tls_test_server.hpp"

namespace tavlo {
namespace {

using framework::Json;
using framework::kFetchUrlNotAllowed;
using framework::Reply;
using framework::Responder;
using platform::CurlFetchOptions;
using platform::CurlFetchTransport;
using testing::TestFraming;
using testing::TestRequest;
using testing::TestResponse;
using testing::TlsTestServer;

// Generous: a loaded two-core machine may be slow, and nothing here should take long.
constexpr auto kPatience = std::chrono::seconds(60);
constexpr std::uint64_t kImageCap = 16ULL * 1024 * 1024;
constexpr std::uint64_t kSmallCap = 1024 * 1024;

const std::vector<std::string> kServedNames = {"storage.tavlo.uz", "media.tavlo.uz",
                                               "evil.example"};

std::string random_bytes(std::size_t size) {
  std::string bytes(size, '\0');
  std::mt19937 generator(static_cast<unsigned>(size));
  for (auto& byte : bytes) byte = static_cast<char>(generator() & 0xff);
  return bytes;
}

std::string from_base64(const std::string& text) {
  std::string bytes(text.size() / 4 * 3 + 3, '\0');
  std::size_t length = 0;
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size(), text.data(),
                        text.size(), nullptr, &length, nullptr,
                        sodium_base64_VARIANT_ORIGINAL) != 0) {
    ADD_FAILURE() << "not base64: " << text.substr(0, 40);
  }
  bytes.resize(length);
  return bytes;
}

std::string to_base64(const std::string& bytes) {
  std::string text(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(text.data(), text.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                    bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  text.resize(text.size() - 1);
  return text;
}

TestResponse reply(int status, std::string reason,
                   std::vector<std::pair<std::string, std::string>> headers, std::string body,
                   TestFraming framing = TestFraming::ContentLength) {
  TestResponse response;
  response.status = status;
  response.reason = std::move(reason);
  response.headers = std::move(headers);
  response.body = std::move(body);
  response.framing = framing;
  return response;
}

// An answer that may come later, from another thread.
class PendingReply {
 public:
  Responder responder() {
    return Responder([this](Reply reply) {
      {
        std::lock_guard lock(mutex_);
        reply_ = std::move(reply);
      }
      arrived_.notify_all();
    });
  }
  Reply wait() {
    std::unique_lock lock(mutex_);
    if (!arrived_.wait_for(lock, kPatience, [this] { return reply_.has_value(); })) {
      return fail("no answer in time");
    }
    return *reply_;
  }
  bool answered() {
    std::lock_guard lock(mutex_);
    return reply_.has_value();
  }

 private:
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::optional<Reply> reply_;
};

struct ReadBody {
  std::string bytes;
  std::size_t pieces = 0;
  std::size_t largest_piece = 0;
  std::optional<std::string> error;
};

class HttpFetchTransferTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The environment's proxies would take the connections elsewhere; one test sets its own.
    for (const auto* name : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY",
                             "no_proxy", "NO_PROXY"}) {
      unsetenv(name);
    }
    setenv("XDG_DATA_HOME", data_.path().c_str(), 1);
    auto certificates = testing::make_test_certificates(kServedNames);
    ASSERT_TRUE(certificates.ok()) << certificates.error();
    certificates_ = *certificates;
    auto server = TlsTestServer::start(
        certificates_, [this](const TestRequest& request) { return answer(request); });
    ASSERT_TRUE(server.ok()) << server.error();
    server_ = std::move(server.value());
  }

  void TearDown() override {
    app_.reset();
    transport_.reset();
    server_.reset();
    for (const auto* name : {"https_proxy", "no_proxy"}) unsetenv(name);
  }

  CurlFetchOptions trusting_options() const {
    CurlFetchOptions options;
    options.extra_ca_pem = certificates_.ca_pem;
    for (const auto& name : kServedNames) {
      options.connect_to.push_back(name + ":443:127.0.0.1:" + std::to_string(server_->port()));
    }
    return options;
  }

  // (Re)starts the application, as a new process would, with a fresh transport.
  void start(std::optional<CurlFetchOptions> options = std::nullopt) {
    app_.reset();
    transport_.reset();
    auto transport = CurlFetchTransport::create(options ? *options : trusting_options());
    ASSERT_TRUE(transport.ok()) << transport.error();
    transport_ = *transport;
    framework::Builder builder([] { return std::make_unique<testing::FakePlatform>(); });
    builder.plugin(std::make_unique<framework::HttpFetchPlugin>(transport_));
    auto app = builder.build(build_generated_context(generated_asset_descriptor()));
    ASSERT_TRUE(app.ok()) << app.error();
    app_ = std::move(app.value());
  }

  // Sends a command as the main window's page does; the answer is awaited separately.
  void send(const std::string& command, Json args, PendingReply& pending) {
    app_->dispatch(
        {"main", std::string(framework::kAppOrigin), "plugin:http|" + command, std::move(args)},
        pending.responder());
  }
  Reply call(const std::string& command, Json args) {
    PendingReply pending;
    send(command, std::move(args), pending);
    return pending.wait();
  }

  Reply fetch(const std::string& url, Json extra = Json::object()) {
    Json config = {{"method", "GET"}, {"url", url}, {"headers", Json::array()}, {"data", nullptr}};
    for (const auto& [key, value] : extra.items()) config[key] = value;
    return call("fetch", {{"clientConfig", config}});
  }
  // fetch + fetch_send.
  Reply get(const std::string& url, Json extra = Json::object()) {
    const auto rid = fetch(url, std::move(extra));
    if (!rid) return rid;
    return call("fetch_send", {{"rid", rid.value()}});
  }
  ReadBody read_all(const Json& rid) {
    ReadBody body;
    while (true) {
      const auto piece = call("fetch_read_body", {{"rid", rid}});
      if (!piece) {
        body.error = piece.error();
        return body;
      }
      if (piece->at("done").get<bool>()) {
        EXPECT_EQ(piece->at("data"), "");
        return body;
      }
      const auto bytes = from_base64(piece->at("data").get<std::string>());
      EXPECT_FALSE(bytes.empty());
      body.bytes += bytes;
      ++body.pieces;
      body.largest_piece = std::max(body.largest_piece, bytes.size());
    }
  }

  // The server's answers, by path.
  TestResponse answer(const TestRequest& request) {
    std::lock_guard lock(routes_mutex_);
    const auto found = routes_.find(request.target);
    if (found == routes_.end()) return reply(404, "Not Found", {}, "no such path");
    return found->second;
  }
  void route(const std::string& path, TestResponse response) {
    std::lock_guard lock(routes_mutex_);
    routes_[path] = std::move(response);
  }
  static TestResponse redirect(int status, const std::string& location) {
    TestResponse response;
    response.status = status;
    response.reason = "Redirect";
    response.headers = {{"Location", location}};
    return response;
  }

  std::vector<std::string> hosts_asked() {
    std::vector<std::string> hosts;
    for (const auto& request : server_->requests())
      hosts.push_back(request.header("host").value_or(""));
    return hosts;
  }

  testing::ScratchDir data_{"fetch-data"};
  testing::TestCertificates certificates_;
  std::unique_ptr<TlsTestServer> server_;
  std::mutex routes_mutex_;
  std::map<std::string, TestResponse> routes_;
  std::shared_ptr<CurlFetchTransport> transport_;
  std::unique_ptr<framework::App> app_;
};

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

}  // namespace
}  // namespace tavlo
