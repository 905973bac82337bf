#pragma once

// A fetch transport made on its first use. The first screen fetches nothing through the shell,
// and setting up the HTTP library (with its TLS library) at start costs memory for nothing.

#include <functional>
#include <memory>
#include <mutex>
#include <string_view>

#include "framework/fetch_transport.hpp"

namespace tavlo::framework {

inline constexpr std::string_view kLazyTransportStopped = "the HTTP fetch is shutting down";

class LazyFetchTransport final : public FetchTransport {
 public:
  using Factory = std::function<Result<std::shared_ptr<FetchTransport>>()>;

  explicit LazyFetchTransport(Factory factory);

  Result<std::shared_ptr<FetchExchange>> start(FetchExchangeRequest request) override;
  Result<std::string> export_cookies() override;
  Result<void> import_cookies(std::string_view jar) override;
  // Stops the transport if it was made; one never made is never made afterwards.
  void shutdown() override;

  [[nodiscard]] bool made();

 private:
  // The transport, made now if it was not yet; a failed attempt is tried again on the next use.
  Result<std::shared_ptr<FetchTransport>> transport();

  Factory factory_;
  std::mutex mutex_;
  std::shared_ptr<FetchTransport> transport_;
  bool stopped_ = false;
};

}  // namespace tavlo::framework
