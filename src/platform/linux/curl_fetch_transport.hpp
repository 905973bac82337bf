#pragma once

// The fetch plugin's transport over libcurl. Each exchange runs on a thread of its own, driving a
// multi handle of its own so that a cancel wakes it at once; the body is read ahead only up to a
// small buffer (the transfer pauses until the page reads). Certificates are checked against the
// system's trust store (Debian's ca-certificates), proxies come from the environment
// (https_proxy, HTTPS_PROXY, all_proxy, no_proxy, …) and one cookie jar serves every exchange.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "framework/fetch_transport.hpp"

namespace tavlo::platform {

// Settings for tests only; the program passes none.
struct CurlFetchOptions {
  // A PEM certificate authority trusted besides the system's (a test's own CA). Verification is
  // never turned off.
  std::string extra_ca_pem;
  // Connect-to rules, "HOST:PORT:CONNECT-TO-HOST:CONNECT-TO-PORT", so tests can serve fixed host
  // names from a local server; the URL, the Host header, the certificate check and the cookies
  // keep the original host.
  std::vector<std::string> connect_to;
};

// How much of a body is read ahead of the page.
inline constexpr std::size_t kFetchReadAheadBytes = 1024 * 1024;
inline constexpr std::size_t kMaxFetchResponseHeaderBytes = 256 * 1024;

class CurlFetchTransport final : public framework::FetchTransport {
 public:
  [[nodiscard]] static Result<std::shared_ptr<CurlFetchTransport>> create(
      CurlFetchOptions options = {});
  CurlFetchTransport(const CurlFetchTransport&) = delete;
  CurlFetchTransport& operator=(const CurlFetchTransport&) = delete;
  ~CurlFetchTransport() override;

  Result<std::shared_ptr<framework::FetchExchange>> start(
      framework::FetchExchangeRequest request) override;
  Result<std::string> export_cookies() override;
  Result<void> import_cookies(std::string_view jar) override;
  void shutdown() override;

  // Transfers whose thread has not ended yet.
  [[nodiscard]] std::size_t running_transfers();
  // Waits until every transfer thread has ended; false when `limit` passed first.
  [[nodiscard]] bool wait_until_idle(std::chrono::milliseconds limit);

  struct Shared;
  struct Transfer;

  // Only create() makes one.
  class Key {
    friend class CurlFetchTransport;
    Key() = default;
  };
  CurlFetchTransport(Key key, std::shared_ptr<Shared> shared);

 private:
  // Joins the threads that have ended.
  void reap();

  struct Worker {
    std::thread thread;
    std::shared_ptr<Transfer> transfer;
  };

  std::shared_ptr<Shared> shared_;
  std::mutex workers_mutex_;
  std::condition_variable worker_ended_;
  std::list<Worker> workers_;
  bool stopping_ = false;
};

}  // namespace tavlo::platform
