#pragma once

// The transport port of the HTTP fetch plugin: one HTTP exchange at a time, exactly as asked. It
// follows no redirect (the plugin checks every hop against its scope first), keeps no body in
// memory beyond a small read-ahead (the plugin pulls the body piece by piece) and keeps the
// cookie jar that the plugin persists. src/platform/<os>/ implements it.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/fetch_url.hpp"
#include "framework/result.hpp"

namespace tavlo::framework {

using FetchHeaders = std::vector<std::pair<std::string, std::string>>;
using FetchBytes = std::vector<std::uint8_t>;

struct FetchExchangeRequest {
  std::string method;  // upper case
  FetchUrl url;
  FetchHeaders headers;
  FetchBytes body;                               // sent when not empty
  std::chrono::milliseconds connect_timeout{0};  // zero: the transport's default
};

struct FetchResponseHead {
  long status = 0;
  std::string status_text;  // the reason phrase; empty where the protocol has none
  FetchHeaders headers;     // as received, in order, names as sent
  std::optional<std::uint64_t> content_length;
  // A redirect's Location resolved against the request URL; empty when there is none.
  std::string redirect_url;
};

// One request and its response. Callbacks run once each, on any thread (the caller's own when
// the answer is already there), never while the transport holds a lock of its own, so they may
// call back into the exchange or cancel it.
class FetchExchange {
 public:
  virtual ~FetchExchange() = default;

  // `done` gets the response head, or why none came.
  virtual void await_head(std::function<void(Result<FetchResponseHead>)> done) = 0;
  // `done` gets the next piece of the body, at most `max` bytes and never empty, or an empty
  // piece at the end, or why the body broke off. One read at a time.
  virtual void read(std::size_t max, std::function<void(Result<FetchBytes>)> done) = 0;
  // Stops the transfer and lets go of its connection; never waits. Callbacks not yet run are
  // dropped. Idempotent; the destructor cancels too.
  virtual void cancel() = 0;
};

class FetchTransport {
 public:
  virtual ~FetchTransport() = default;

  [[nodiscard]] virtual Result<std::shared_ptr<FetchExchange>> start(
      FetchExchangeRequest request) = 0;

  // The cookie jar as text (Netscape cookie-file lines), to persist and to read back.
  [[nodiscard]] virtual Result<std::string> export_cookies() = 0;
  [[nodiscard]] virtual Result<void> import_cookies(std::string_view jar) = 0;

  // Cancels every exchange and waits until their transfers have ended; later starts fail.
  virtual void shutdown() = 0;
};

// The operating system's transport (src/platform/<os>/): the system's trusted certificates and
// the proxies of the environment.
[[nodiscard]] std::shared_ptr<FetchTransport> create_default_fetch_transport();

}  // namespace tavlo::framework
