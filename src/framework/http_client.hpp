#pragma once

// The HTTP port for the shell's own requests (update manifests and artifacts): GET with streamed
// bodies. The Linux back-end uses the system trust store and the proxies of the environment.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "framework/result.hpp"

namespace tavlo::framework {

enum class HttpSchemes { HttpsOnly, HttpOrHttps };

struct HttpRequest {
  std::string url;
  std::vector<std::pair<std::string, std::string>> headers;
  // Which schemes the URL and every redirect may use.
  HttpSchemes schemes = HttpSchemes::HttpsOnly;
  std::chrono::milliseconds connect_timeout{30'000};
  // The whole exchange; zero for none (large downloads use the stall limit instead).
  std::chrono::milliseconds timeout{0};
  // Gives up when no byte arrives for this long; zero for none.
  std::chrono::seconds stall_timeout{0};
};

struct HttpResponseStart {
  long status = 0;
  std::optional<std::uint64_t> content_length;
};

// Callbacks of one transfer, called on the calling thread. Returning false stops the transfer;
// the caller then knows why it stopped.
struct HttpReceiver {
  std::function<bool(const HttpResponseStart&)> on_start;  // once, before any data
  std::function<bool(std::span<const std::uint8_t>)> on_data;
  std::function<bool()> cancelled;  // polled while waiting; may be empty
};

inline constexpr std::string_view kHttpTransferStopped = "the transfer was stopped";

class HttpClient {
 public:
  virtual ~HttpClient() = default;
  // Follows redirects. Fails on a transport error, a body shorter than its declared length, a
  // time-out, or a stop by the receiver (kHttpTransferStopped). Any status is a response.
  [[nodiscard]] virtual Result<void> get(const HttpRequest& request,
                                         const HttpReceiver& receiver) = 0;
};

// The operating system's client (src/platform/<os>/).
[[nodiscard]] std::shared_ptr<HttpClient> create_default_http_client();

}  // namespace tavlo::framework
