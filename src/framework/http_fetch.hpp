#pragma once

// HTTP fetch for the page ("plugin:http|…"), limited to the URL patterns of each command's scope
// (for the main window: https on the two media hosts).
//
// Commands:
//   fetch {clientConfig: {method, url, headers?: [[name, value], …], data?: null | base64 text,
//          connectTimeout?: ms, maxRedirections?: n, maxBodySize?: bytes}}
//       -> the request's id. The URL must be admitted by the scope, else the failure is
//          kFetchUrlNotAllowed + the URL. Nothing goes out yet. Methods: GET, HEAD, POST, PUT,
//          PATCH, DELETE, OPTIONS; `data` is the request body in base64 (none for GET and HEAD).
//   fetch_send {rid} -> {status, statusText, url, headers: [[name, value], …], rid}
//       Sends the request. Redirects (at most maxRedirections, default
//       kDefaultFetchMaxRedirections; 0 returns the redirect itself) are followed here, each new
//       URL checked against the scope before it is requested. A Content-Length above maxBodySize
//       (default kDefaultFetchMaxBodyBytes) fails before any of the body is read. `url` is the
//       final URL, `rid` the id of the response body. The request's id is released once the send
//       is answered, either way. Beyond the connect time-out there is no time limit: the page
//       cancels what it no longer wants.
//   fetch_read_body {rid} -> {data: base64 text, done: bool}
//       The body's next piece (at most kFetchChunkBytes), pulled from the network as the page
//       reads; {data: "", done: true} at the end. A body that grows past maxBodySize fails there.
//       The body's id is released at the end or on a failure.
//   fetch_cancel {rid}, fetch_cancel_body {rid} -> null
//       Stop the request or the body reading: the transfer ends and its connection is closed; a
//       send or read still waiting fails with kFetchCancelled or kFetchBodyCancelled, and the id
//       is released (an id already released is invalid). Stopping is never refused by a scope.
// "plugin:resources|close" on either id cancels too.
//
// Request and response header values are Latin-1 (non-ASCII bytes of a response header reach
// the page as the characters of those bytes). Host, Content-Length, the transfer, connection and
// proxy headers and Cookie belong to the fetch itself: a page that sets one is refused.
//
// Cookies are kept in one jar shared by every request and persisted in kFetchCookieFile in the
// application data directory (written to a temporary file and renamed into place) whenever a
// response sets one and when the application exits; a new process starts from that file.
// Certificates are checked against the system's trust store, and proxies come from the
// environment (see the transport, fetch_transport.hpp).

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "framework/fetch_transport.hpp"
#include "framework/fetch_url.hpp"
#include "framework/plugin.hpp"

namespace tavlo::framework {

inline constexpr std::string_view kFetchCookieFile = ".cookies";
// The largest body the page receives when it names no limit (a video, the largest media kind).
inline constexpr std::uint64_t kDefaultFetchMaxBodyBytes = 64ULL * 1024 * 1024;
inline constexpr std::size_t kFetchChunkBytes = 256 * 1024;
inline constexpr unsigned kDefaultFetchMaxRedirections = 20;
// Larger counts are taken as this one.
inline constexpr unsigned kMaxFetchRedirections = 20;
inline constexpr std::chrono::milliseconds kDefaultFetchConnectTimeout{30'000};
// Longer connect time-outs are taken as this one.
inline constexpr std::chrono::milliseconds kMaxFetchConnectTimeout{300'000};
inline constexpr std::size_t kMaxFetchRequestBodyBytes = 16 * 1024 * 1024;
inline constexpr std::size_t kMaxFetchRequestHeaderBytes = 64 * 1024;
// A cookie file larger than this is not ours: it is ignored and replaced at the next save.
inline constexpr std::size_t kMaxFetchCookieFileBytes = 4 * 1024 * 1024;

inline constexpr std::string_view kFetchCancelled = "the request was cancelled";
inline constexpr std::string_view kFetchBodyCancelled = "the response body was cancelled";

// "the response body of N bytes is larger than the limit of M bytes" (announced length)
[[nodiscard]] std::string fetch_body_too_large_text(std::uint64_t declared, std::uint64_t limit);
// "the response body is larger than the limit of M bytes" (found while reading)
[[nodiscard]] std::string fetch_body_over_limit_text(std::uint64_t limit);

class HttpFetchPlugin final : public Plugin {
 public:
  // Without a transport every send fails; the program passes the operating system's.
  explicit HttpFetchPlugin(std::shared_ptr<FetchTransport> transport = nullptr);
  HttpFetchPlugin(const HttpFetchPlugin&) = delete;
  HttpFetchPlugin& operator=(const HttpFetchPlugin&) = delete;
  ~HttpFetchPlugin() override;

  [[nodiscard]] std::string_view name() const override { return "http"; }
  // Reads the persisted cookies into the transport's jar.
  Result<void> initialize(App& app) override;
  bool handle(App& app, const Invocation& invocation) override;
  // Ends every transfer and writes the cookie jar.
  void on_exit(App& app) override;

  struct Services;

 private:
  void stop();

  std::shared_ptr<Services> services_;
};

}  // namespace tavlo::framework
