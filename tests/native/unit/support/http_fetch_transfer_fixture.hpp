/*
 * Runs the HTTP fetch plugin inside a whole App against a local TLS server, with the test in the
 * page's place. A test sets answers by path with route(), calls start(), then sends commands that
 * go through App::dispatch to the plugin and the curl transport. PendingReply carries each answer
 * back to the waiting test thread, and read_all() gathers a body piece by piece. The server must
 * be running before start(), because the transport's options need its port. The server looks its
 * answers up under routes_mutex_, so routes may change while it runs.
 */
#pragma once

// The fixture of the HTTP fetch plugin's tests over the libcurl transport: a local HTTPS server
// whose certificate authority is made for the test and trusted through the transport's test-only
// setting. The media hosts' names are kept in the URLs and the certificate; only the connection
// goes to 127.0.0.1.

#include <gtest/gtest.h>
#include <sodium.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "framework/app.hpp"
#include "framework/context.hpp"
#include "framework/http_fetch.hpp"
#include "platform/linux/curl_fetch_transport.hpp"
#include "support/fake_platform.hpp"
#include "support/scratch_dir.hpp"
#include "support/tls_test_server.hpp"

namespace tavlo::fetch_transfer_test {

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
inline constexpr auto kPatience = std::chrono::seconds(60);
inline constexpr std::uint64_t kImageCap = 16ULL * 1024 * 1024;
inline constexpr std::uint64_t kSmallCap = 1024 * 1024;

// Each name is in the certificate and is led to the local server. That includes evil.example, so a
// request wrongly sent there arrives and shows in hosts_asked() instead of failing at the name
// lookup.
inline const std::vector<std::string> kServedNames = {"storage.tavlo.uz", "media.tavlo.uz",
                                                      "evil.example"};

// The size is also the seed, so a size gives the same bytes on every run, and two bodies of equal
// size are equal.
inline std::string random_bytes(std::size_t size) {
  std::string bytes(size, '\0');
  std::mt19937 generator(static_cast<unsigned>(size));
  for (auto& byte : bytes) byte = static_cast<char>(generator() & 0xff);
  return bytes;
}

inline std::string from_base64(const std::string& text) {
  // Four characters hold at most three bytes, and the extra 3 cover the rounding down; the real
  // length is cut to below.
  std::string bytes(text.size() / 4 * 3 + 3, '\0');
  std::size_t length = 0;
  // No characters are given to skip and no end pointer is taken, so libsodium refuses a text with
  // anything left over after the base64.
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size(), text.data(),
                        text.size(), nullptr, &length, nullptr,
                        sodium_base64_VARIANT_ORIGINAL) != 0) {
    ADD_FAILURE() << "not base64: " << text.substr(0, 40);
  }
  bytes.resize(length);
  return bytes;
}

inline std::string to_base64(const std::string& bytes) {
  std::string text(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(text.data(), text.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                    bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  // sodium_base64_ENCODED_LEN counts the closing NUL: three bytes need room for 5 characters, of
  // which 4 are text.
  text.resize(text.size() - 1);
  return text;
}

inline TestResponse reply(int status, std::string reason,
                          std::vector<std::pair<std::string, std::string>> headers,
                          std::string body, TestFraming framing = TestFraming::ContentLength) {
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
  // The responder holds a pointer to this object, which therefore has to live until the answer has
  // come.
  Responder responder() {
    return Responder([this](Reply reply) {
      {
        std::lock_guard lock(mutex_);
        reply_ = std::move(reply);
      }
      // Notified after the lock is released, so the woken thread does not run straight into a held
      // mutex.
      arrived_.notify_all();
    });
  }
  Reply wait() {
    std::unique_lock lock(mutex_);
    // The condition is checked before waiting, so an answer that came earlier is not missed.
    // Running out of time gives a failed Reply, which lets the test fail with a text instead of
    // hanging.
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

// When error is set, bytes still holds what was read before the failure.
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
    // Keeps the application's data in the scratch directory and away from the user's own.
    setenv("XDG_DATA_HOME", data_.path().c_str(), 1);
    auto certificates = testing::make_test_certificates(kServedNames);
    // A fatal failure in SetUp keeps the test body from running, so no test goes on without a
    // server.
    ASSERT_TRUE(certificates.ok()) << certificates.error();
    certificates_ = *certificates;
    auto server = TlsTestServer::start(
        certificates_, [this](const TestRequest& request) { return answer(request); });
    ASSERT_TRUE(server.ok()) << server.error();
    server_ = std::move(server.value());
  }

  // The order matters: the application uses the transport, and the server calls answer(), which
  // needs routes_ and its mutex. Those are declared after server_ and would be destroyed before it
  // if it were left to the destructor.
  void TearDown() override {
    app_.reset();
    transport_.reset();
    server_.reset();
    // Proxy settings belong to the process, so one left here would reach the next test.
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
    // The transport is shared, so a test can still reach it through transport_ while the plugin
    // uses it.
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
    // Entries of extra replace the defaults, so {"method": "POST"} turns the GET into a POST.
    for (const auto& [key, value] : extra.items()) config[key] = value;
    return call("fetch", {{"clientConfig", config}});
  }
  // fetch + fetch_send.
  Reply get(const std::string& url, Json extra = Json::object()) {
    const auto rid = fetch(url, std::move(extra));
    // A refusal by fetch is returned as it is, so the caller sees the error of whichever step
    // failed.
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
        // The end is a piece of its own and must not carry data, which would be lost here.
        EXPECT_EQ(piece->at("data"), "");
        return body;
      }
      const auto bytes = from_base64(piece->at("data").get<std::string>());
      // Only the last piece may be empty; an empty one without done would tell the page nothing.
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
    // Returned as a copy made under the lock, so a later route() cannot change an answer being
    // sent.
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

  // Lists the Host header of what reached the server, with an empty string where there was none; a
  // request stopped before it was sent does not appear.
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

}  // namespace tavlo::fetch_transfer_test
