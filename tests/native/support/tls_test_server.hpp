#pragma once

// A certificate authority made for one test run, and a small HTTPS/1.1 server on 127.0.0.1 whose
// certificate that authority signed, answering each request with what the test's handler says:
// any status, headers and framing (Content-Length, chunked or ended by closing), with a body that
// can be held back part-way until the client hangs up. Every connection answers one request.

#include <netinet/in.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "framework/result.hpp"

namespace tavlo::testing {

struct TestCertificates {
  std::string ca_pem;
  std::string server_certificate_pem;
  std::string server_key_pem;
};

// A fresh CA and a server certificate it signed for `dns_names`.
[[nodiscard]] Result<TestCertificates> make_test_certificates(
    const std::vector<std::string>& dns_names);

struct TestRequest {
  std::string method;
  std::string target;  // path and query
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;

  // The first value of a header, by name in any case.
  [[nodiscard]] std::optional<std::string> header(std::string_view name) const;
};

enum class TestFraming { ContentLength, Chunked, Close };

struct TestResponse {
  int status = 200;
  std::string reason = "OK";
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  TestFraming framing = TestFraming::ContentLength;
  // Announced instead of the body's own length (ContentLength framing).
  std::optional<std::uint64_t> declared_length;
  // Sends nothing at all, then waits for the client to hang up.
  bool hold_head = false;
  // Sends this much of the body, then waits for the client to hang up.
  std::optional<std::size_t> hold_after;
};

class TlsTestServer {
 public:
  using Handler = std::function<TestResponse(const TestRequest&)>;

  [[nodiscard]] static Result<std::unique_ptr<TlsTestServer>> start(
      const TestCertificates& certificates, Handler handler);
  TlsTestServer(const TlsTestServer&) = delete;
  TlsTestServer& operator=(const TlsTestServer&) = delete;
  ~TlsTestServer();

  [[nodiscard]] std::uint16_t port() const { return port_; }
  [[nodiscard]] std::vector<TestRequest> requests();
  // Waits until at least `count` requests arrived; false when `limit` passed first.
  [[nodiscard]] bool wait_for_requests(std::size_t count, std::chrono::milliseconds limit);
  // Connections the client closed before the server was done with them.
  [[nodiscard]] std::size_t hang_ups();
  // Waits until at least `count` hang-ups; false when `limit` passed first.
  [[nodiscard]] bool wait_for_hang_ups(std::size_t count, std::chrono::milliseconds limit);

  struct Tls;

 private:
  TlsTestServer(std::unique_ptr<Tls> tls, int listener, std::uint16_t port, int stop_event,
                Handler handler);
  void accept_loop();
  void serve(int client);
  // Waits until the client closes the connection or the server stops.
  void hold(int client, void* ssl);

  std::unique_ptr<Tls> tls_;
  int listener_;
  std::uint16_t port_;
  int stop_event_;
  Handler handler_;

  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<TestRequest> requests_;
  std::size_t hang_ups_ = 0;
  std::list<std::thread> connections_;
  std::thread acceptor_;
};

// A plain HTTP proxy that tunnels CONNECT requests, as an https_proxy does.
class ConnectProxy {
 public:
  ConnectProxy();
  ConnectProxy(const ConnectProxy&) = delete;
  ConnectProxy& operator=(const ConnectProxy&) = delete;
  ~ConnectProxy();

  [[nodiscard]] std::uint16_t port() const { return port_; }
  // The targets of the CONNECT requests seen so far ("host:port").
  [[nodiscard]] std::vector<std::string> tunnels();

 private:
  void accept_loop();
  void tunnel(int client);

  int listener_ = -1;
  std::uint16_t port_ = 0;
  int stop_event_ = -1;
  std::mutex mutex_;
  std::vector<std::string> tunnels_;
  std::list<std::thread> connections_;
  std::thread acceptor_;
};

}  // namespace tavlo::testing
