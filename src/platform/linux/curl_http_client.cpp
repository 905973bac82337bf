/*
 * Performs one blocking GET through libcurl and passes the answer to the caller's receiver as it
 * arrives. get() sets up a fresh easy handle and runs it on the calling thread; on_body and
 * on_progress are called from inside that run and share a Transfer on get()'s stack. When one of
 * them ends the transfer it notes why in stopped or stalled, and get() looks at those flags before
 * curl's own code, which would only say that a callback aborted.
 */
#include "platform/linux/curl_http_client.hpp"

#include <curl/curl.h>

#include <chrono>
#include <memory>
#include <string>

#include "platform/linux/curl_handles.hpp"

namespace tavlo::platform {
namespace {

using framework::HttpReceiver;
using framework::HttpRequest;
using framework::HttpResponseStart;

constexpr long kMaxRedirects = 10;
constexpr const char* kUserAgent = "Tavlo-Desktop";

using Clock = std::chrono::steady_clock;

struct Transfer {
  CURL* handle = nullptr;
  const HttpReceiver* receiver = nullptr;
  std::chrono::seconds stall_timeout{0};
  // Starts at construction, so time spent connecting without an answer counts towards the stall
  // limit too.
  Clock::time_point last_data = Clock::now();
  bool started = false;
  bool stopped = false;
  bool stalled = false;

  // Announces the response once, however often it is called. Waiting for the first body bytes
  // means the status is that of the final response, not of a redirect followed on the way.
  bool start() {
    if (started) return true;
    started = true;
    HttpResponseStart head;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &head.status);
    // curl reports -1 when the server gave no length; content_length then keeps its default.
    curl_off_t length = -1;
    if (curl_easy_getinfo(handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK &&
        length >= 0) {
      head.content_length = static_cast<std::uint64_t>(length);
    }
    if (receiver->on_start && !receiver->on_start(head)) stopped = true;
    return !stopped;
  }
};

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  const auto bytes = size * count;
  transfer.last_data = Clock::now();
  // Returning the error value makes curl abandon the transfer.
  if (!transfer.start()) return CURL_WRITEFUNC_ERROR;
  if (bytes == 0 || !transfer.receiver->on_data) return bytes;
  if (!transfer.receiver->on_data({reinterpret_cast<const std::uint8_t*>(data), bytes})) {
    transfer.stopped = true;
    return CURL_WRITEFUNC_ERROR;
  }
  return bytes;
}

// curl calls this regularly even when no data flows, so a cancel is noticed on a silent connection
// as well. Any result but zero aborts the transfer.
int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto& transfer = *static_cast<Transfer*>(user);
  if (transfer.receiver->cancelled && transfer.receiver->cancelled()) {
    transfer.stopped = true;
    return 1;
  }
  // Measured from the last byte itself: curl's own low-speed limit averages over a window and
  // notices a stall only seconds late.
  if (transfer.stall_timeout.count() > 0 &&
      Clock::now() - transfer.last_data > transfer.stall_timeout) {
    // With a limit of 30 s, a call 29 s after the last data lets the transfer go on and one at 31
    // s ends it. A limit of zero turns the check off.
    transfer.stalled = true;
    return 1;
  }
  return 0;
}

}  // namespace

Result<void> CurlHttpClient::get(const HttpRequest& request, const HttpReceiver& receiver) {
  // Here rather than at start: most runs never download anything.
  ensure_curl_initialized();
  // Declared before the easy handle and therefore freed after it: curl keeps a pointer to this
  // list and does not copy it.
  CurlList headers;
  for (const auto& [name, value] : request.headers) {
    const auto line = name + ": " + value;
    if (!append(headers, line.c_str())) return fail("cannot build the HTTP request headers");
  }
  CurlEasy easy(curl_easy_init());
  if (!easy) return fail("cannot start an HTTP transfer");
  CURL* handle = easy.get();
  Transfer transfer{handle, &receiver, request.stall_timeout};
  const char* schemes =
      request.schemes == framework::HttpSchemes::HttpsOnly ? "https" : "http,https";
  char error[CURL_ERROR_SIZE] = {};

  TRY_VOID(set_option(handle, CURLOPT_URL, request.url.c_str()));
  TRY_VOID(set_option(handle, CURLOPT_HTTPGET, 1L));
  // Keeps curl from using signals for its time-outs, which does not suit a program with several
  // threads.
  TRY_VOID(set_option(handle, CURLOPT_NOSIGNAL, 1L));
  TRY_VOID(set_option(handle, CURLOPT_ERRORBUFFER, error));
  TRY_VOID(set_option(handle, CURLOPT_PROTOCOLS_STR, schemes));
  // Redirects get the same limit, so an https-only request cannot be led on to plain http.
  TRY_VOID(set_option(handle, CURLOPT_REDIR_PROTOCOLS_STR, schemes));
  TRY_VOID(set_option(handle, CURLOPT_FOLLOWLOCATION, 1L));
  TRY_VOID(set_option(handle, CURLOPT_MAXREDIRS, kMaxRedirects));
  TRY_VOID(set_option(handle, CURLOPT_USERAGENT, kUserAgent));
  TRY_VOID(set_option(handle, CURLOPT_CONNECTTIMEOUT_MS,
                      static_cast<long>(request.connect_timeout.count())));
  // Zero means no overall limit to curl, which leaves the stall check to end a dead transfer.
  TRY_VOID(set_option(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeout.count())));
  if (headers) TRY_VOID(set_option(handle, CURLOPT_HTTPHEADER, headers.get()));
  TRY_VOID(set_option(handle, CURLOPT_WRITEFUNCTION, &on_body));
  TRY_VOID(set_option(handle, CURLOPT_WRITEDATA, &transfer));
  TRY_VOID(set_option(handle, CURLOPT_XFERINFOFUNCTION, &on_progress));
  TRY_VOID(set_option(handle, CURLOPT_XFERINFODATA, &transfer));
  // curl leaves the progress callback uncalled by default; without this line neither cancelling
  // nor the stall check would work there.
  TRY_VOID(set_option(handle, CURLOPT_NOPROGRESS, 0L));

  const auto code = curl_easy_perform(handle);
  if (transfer.stopped) return fail(std::string(framework::kHttpTransferStopped));
  if (transfer.stalled) {
    return fail("HTTP request to " + request.url + " stalled: no data for " +
                std::to_string(request.stall_timeout.count()) + " s");
  }
  if (code != CURLE_OK) {
    std::string text = "HTTP request to " + request.url + " failed: ";
    // The buffer may stay empty on some failures, so the code's general text stands in.
    text += error[0] != '\0' ? error : curl_easy_strerror(code);
    return fail(std::move(text));
  }
  // A response without a body still reports its status.
  if (!transfer.start()) return fail(std::string(framework::kHttpTransferStopped));
  return {};
}

}  // namespace tavlo::platform

namespace tavlo::framework {

std::shared_ptr<HttpClient> create_default_http_client() {
  return std::make_shared<platform::CurlHttpClient>();
}

}  // namespace tavlo::framework
