// The libcurl client the updater uses, against a small HTTP server on 127.0.0.1: bodies and their
// lengths, redirects, the schemes a request may reach, time-outs, stops, and a libcurl that refuses
// an option.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/linux/curl_http_client.hpp"
#include "support/refused_curl_option.hpp"

namespace tavlo {
namespace {

using framework::HttpReceiver;
using framework::HttpRequest;
using framework::HttpResponseStart;
using framework::HttpSchemes;

// The longest time /stall keeps a connection open. The time-outs set by the tests must add up to
// less, or the server's close could end a transfer before the client does.
constexpr auto kStall = std::chrono::seconds(5);

// One response per path; every connection is answered once and closed.
class LocalServer {
 public:
  // The socket is bound and listening before the thread starts, so url() is valid and a client can
  // connect as soon as the constructor returns.
  LocalServer() {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel choose a free port, which getsockname reads back below.
    address.sin_port = 0;
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    ::listen(listener_, 8);
    thread_ = std::thread([this] { serve(); });
  }
  // The flag is set first so that a /stall answer ends early, and shutdown wakes a thread blocked
  // in accept4. Without both, join could wait for a long time.
  ~LocalServer() {
    stopping_ = true;
    ::shutdown(listener_, SHUT_RDWR);
    ::close(listener_);
    thread_.join();
  }

  [[nodiscard]] std::string url(std::string_view path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
  }
  // Counts accepted connections, not requests, so zero proves that the client did not get as far
  // as the server.
  [[nodiscard]] int connections() const { return connections_; }

 private:
  void serve() {
    while (!stopping_) {
      // Connections are served one after another: while /stall is being answered, the next client
      // waits in the listen queue.
      const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) return;
      ++connections_;
      answer(client);
      ::close(client);
    }
  }

  void answer(int client) const {
    std::string request;
    char buffer[4096];
    // Headers may arrive in several pieces, so reading goes on until the blank line that ends
    // them. A client that hangs up earlier gets no answer.
    while (request.find("\r\n\r\n") == std::string::npos) {
      const auto count = ::recv(client, buffer, sizeof buffer, 0);
      if (count <= 0) return;
      request.append(buffer, static_cast<std::size_t>(count));
    }
    // The path lies between the first two spaces. In "GET /record HTTP/1.1" it starts at 4 and the
    // next space is at 11, giving the 7 characters of "/record".
    const auto start = request.find(' ') + 1;
    const auto path = request.substr(start, request.find(' ', start) - start);
    const std::string body = "{\"version\":\"0.4.0\"}";
    if (path == "/record") {
      send(client, "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) +
                       "\r\nConnection: close\r\n\r\n" + body);
    } else if (path == "/redirect") {
      send(client, "HTTP/1.1 302 Found\r\nLocation: /record\r\nContent-Length: 0\r\n\r\n");
    } else if (path == "/to-ftp") {
      send(client,
           "HTTP/1.1 302 Found\r\nLocation: ftp://127.0.0.1/x\r\nContent-Length: 0\r\n\r\n");
    } else if (path == "/short") {
      // Declares 100 bytes, sends 10 and lets serve() close the connection, so the client sees the
      // body end early.
      send(client, "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n0123456789");
    } else if (path == "/stall") {
      send(client, "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n0123456789");
      const auto until = std::chrono::steady_clock::now() + kStall;
      // Sleeping in steps of 20 ms lets the destructor's flag end the wait almost at once.
      while (!stopping_ && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
    } else if (path == "/big") {
      send(client,
           "HTTP/1.1 200 OK\r\nContent-Length: 1000000\r\n\r\n" + std::string(1000000, 'b'));
    } else {
      send(client, "HTTP/1.1 404 Not Found\r\nContent-Length: 7\r\n\r\nmissing");
    }
  }

  // send may take only part of the text, hence the loop. MSG_NOSIGNAL turns a client that has hung
  // up, as in the stopped /big transfer, into an error return; otherwise SIGPIPE could end the
  // whole test process.
  static void send(int client, const std::string& text) {
    for (std::size_t sent = 0; sent < text.size();) {
      const auto count = ::send(client, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
      if (count <= 0) return;
      sent += static_cast<std::size_t>(count);
    }
  }

  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<int> connections_{0};
  std::thread thread_;
};

struct Received {
  // Stays empty until on_start has run, which tells a request that got no response from one that
  // did.
  std::optional<HttpResponseStart> start;
  std::string body;
};

class CurlHttpClientTest : public ::testing::Test {
 protected:
  // libcurl reads proxy settings from the environment; this keeps a proxy configured on the
  // machine from taking the requests meant for the local server.
  void SetUp() override { ::setenv("no_proxy", "127.0.0.1", 1); }

  // Only callbacks the caller left empty are filled in, so a test can replace one and keep the
  // recording of the others. `receiver` is a copy, and the caller's object stays unchanged.
  Result<void> get(HttpRequest request, Received& received, HttpReceiver receiver = {}) {
    if (!receiver.on_start) {
      receiver.on_start = [&](const HttpResponseStart& start) {
        received.start = start;
        return true;
      };
    }
    if (!receiver.on_data) {
      receiver.on_data = [&](std::span<const std::uint8_t> bytes) {
        // Data can come in several pieces, so it is appended. A `Received` used for a second
        // request keeps the bytes of the first.
        received.body.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        return true;
      };
    }
    return client_.get(request, receiver);
  }

  HttpRequest plain(std::string_view path) const {
    HttpRequest request;
    request.url = server_.url(path);
    // The local server speaks plain HTTP, so the tests have to allow it.
    request.schemes = HttpSchemes::HttpOrHttps;
    return request;
  }

  LocalServer server_;
  platform::CurlHttpClient client_;
};

TEST_F(CurlHttpClientTest, DeliversTheBodyWithItsStatusAndLengthAfterRedirects) {
  for (const auto* path : {"/record", "/redirect"}) {
    Received received;
    ASSERT_TRUE(get(plain(path), received).ok()) << path;
    ASSERT_TRUE(received.start) << path;
    EXPECT_EQ(received.start->status, 200) << path;
    // 19 is the size of the JSON body below. For /redirect it also shows that the recorded start
    // is that of the final answer, since the 302 declares a length of 0.
    EXPECT_EQ(received.start->content_length, 19U) << path;
    EXPECT_EQ(received.body, "{\"version\":\"0.4.0\"}") << path;
  }
}

TEST_F(CurlHttpClientTest, AnErrorStatusIsStillAResponse) {
  Received received;
  ASSERT_TRUE(get(plain("/nothing-here"), received).ok());
  EXPECT_EQ(received.start->status, 404);
  EXPECT_EQ(received.body, "missing");
}

TEST_F(CurlHttpClientTest, ABodyShorterThanDeclaredFails) {
  Received received;
  const auto result = get(plain("/short"), received);
  ASSERT_FALSE(result.ok());
  EXPECT_NE(result.error().find("HTTP request to " + server_.url("/short") + " failed"),
            std::string::npos);
}

TEST_F(CurlHttpClientTest, SchemesOutsideTheRequestsAreNeverReached) {
  auto https_only = plain("/record");
  https_only.schemes = HttpSchemes::HttpsOnly;
  Received received;
  EXPECT_FALSE(get(https_only, received).ok());
  // Checked before the next request, because /to-ftp does connect to the server to fetch its
  // redirect; only the ftp target must be refused.
  EXPECT_EQ(server_.connections(), 0);
  EXPECT_FALSE(get(plain("/to-ftp"), received).ok());
}

TEST_F(CurlHttpClientTest, AnOptionLibcurlRefusesStopsTheRequestBeforeItIsSent) {
  // Each one a guard the request must not go out without.
  for (const auto& [option, name] : std::vector<std::pair<CURLoption, std::string>>{
           {CURLOPT_PROTOCOLS_STR, "PROTOCOLS_STR"},
           {CURLOPT_REDIR_PROTOCOLS_STR, "REDIR_PROTOCOLS_STR"},
           {CURLOPT_TIMEOUT_MS, "TIMEOUT_MS"},
           {CURLOPT_XFERINFOFUNCTION, "XFERINFOFUNCTION"},
       }) {
    SCOPED_TRACE(name);
    // Lives for one pass of the loop, so each option is refused by itself and the error has to
    // name that one.
    const testing::RefusedCurlOption refused(option);
    Received received;
    const auto result = get(plain("/record"), received);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), "cannot set up the HTTP request: libcurl refused CURLOPT_" + name +
                                  " (An unknown option was passed in to libcurl)");
  }
  EXPECT_EQ(server_.connections(), 0);
  Received received;
  // The same client object succeeds once the refusals are over, so a failed setup must not spoil
  // later requests.
  EXPECT_TRUE(get(plain("/record"), received).ok());
}

TEST_F(CurlHttpClientTest, AStalledTransferAndAnOverlongOneTimeOut) {
  auto stalled = plain("/stall");
  // /stall sends 10 bytes and then goes quiet, so the stall limit of 1 s runs out while the
  // connection is still open.
  stalled.stall_timeout = std::chrono::seconds(1);
  Received received;
  const auto begun = std::chrono::steady_clock::now();
  const auto stall = get(stalled, received);
  ASSERT_FALSE(stall.ok());
  EXPECT_EQ(stall.error(), "HTTP request to " + stalled.url + " stalled: no data for 1 s");
  auto limited = plain("/stall");
  // Limits the request as a whole. The server may still be busy with the first /stall, and time
  // spent waiting for an answer counts too.
  limited.timeout = std::chrono::milliseconds(300);
  EXPECT_FALSE(get(limited, received).ok());
  // Both gave up long before the server would have ended the answers.
  EXPECT_LT(std::chrono::steady_clock::now() - begun, kStall);
}

TEST_F(CurlHttpClientTest, TheReceiverCanStopATransfer) {
  Received received;
  HttpReceiver stop_at_start;
  // Refusing at the start must end the transfer with the fixed stop message, not with an error
  // about the unread body of 1000000 bytes.
  stop_at_start.on_start = [](const HttpResponseStart&) { return false; };
  const auto stopped = get(plain("/big"), received, stop_at_start);
  ASSERT_FALSE(stopped.ok());
  EXPECT_EQ(stopped.error(), framework::kHttpTransferStopped);

  HttpReceiver cancelled;
  // True from the first time it is asked. The result is the same message as a stop from on_start,
  // so callers can treat both alike.
  cancelled.cancelled = [] { return true; };
  const auto cancelled_result = get(plain("/stall"), received, cancelled);
  ASSERT_FALSE(cancelled_result.ok());
  EXPECT_EQ(cancelled_result.error(), framework::kHttpTransferStopped);
}

}  // namespace
}  // namespace tavlo
