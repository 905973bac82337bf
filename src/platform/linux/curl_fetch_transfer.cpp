// The thread side of a libcurl fetch exchange: the request as curl is told it, the transfer
// loop, and the hand-over of the head and the body's pieces to whoever waits for them.
#include "platform/linux/curl_fetch_transfer.hpp"

#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace tavlo::platform {
namespace {

using framework::FetchBytes;
using framework::FetchExchangeRequest;
using framework::FetchHeaders;
using framework::FetchResponseHead;
using Transfer = CurlFetchTransport::Transfer;
using Shared = CurlFetchTransport::Shared;

constexpr const char* kUserAgent = "Tavlo-Desktop";
// The longest wait between two looks at the transfer when nothing wakes it.
constexpr int kPollMilliseconds = 1000;
constexpr std::string_view kStopped = "the transfer was stopped";
constexpr std::string_view kNoHead = "the response ended before its head";

// curl's body callback: puts each piece in `buffered`, from which deliver() serves the reader. An
// empty buffer takes a piece of any size, since one larger than the limit would otherwise be
// refused again after every resume. With 10 bytes of room left, an 11-byte piece pauses the
// transfer.
std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  const auto bytes = size * count;
  std::lock_guard lock(transfer.mutex);
  if (transfer.cancelled) return CURL_WRITEFUNC_ERROR;
  // curl keeps the refused bytes and hands them over again once resumed.
  if (!transfer.buffered.empty() && transfer.buffered.size() + bytes > kFetchReadAheadBytes) {
    transfer.paused = true;
    return CURL_WRITEFUNC_PAUSE;
  }
  transfer.buffered.append(data, bytes);
  return bytes;
}

// Adds the certificate to the store curl has already filled, so the usual authorities stay
// accepted as well. Any result but CURLE_OK makes the connection fail.
CURLcode add_extra_ca(CURL* /*easy*/, void* ssl_context, void* user) {
  auto* store = SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(ssl_context));
  if (store == nullptr || X509_STORE_add_cert(store, static_cast<X509*>(user)) != 1) {
    return CURLE_SSL_CACERT_BADFILE;
  }
  return CURLE_OK;
}

Result<CurlUrl> url_of(const framework::FetchUrl& url) {
  CurlUrl handle(curl_url());
  if (!handle) return fail("cannot build the request url");
  // The parts the scope check saw, so curl never reads the host out of a text again.
  bool ok = curl_url_set(handle.get(), CURLUPART_SCHEME, url.scheme.c_str(), 0) == CURLUE_OK &&
            curl_url_set(handle.get(), CURLUPART_HOST, url.host.c_str(), 0) == CURLUE_OK &&
            curl_url_set(handle.get(), CURLUPART_PATH, url.path.c_str(), 0) == CURLUE_OK;
  // Port and query are set only when present; without a port curl uses the scheme's default.
  if (ok && url.port) {
    ok = curl_url_set(handle.get(), CURLUPART_PORT, std::to_string(*url.port).c_str(), 0) ==
         CURLUE_OK;
  }
  if (ok && url.query) {
    ok = curl_url_set(handle.get(), CURLUPART_QUERY, url.query->c_str(), 0) == CURLUE_OK;
  }
  if (!ok) return fail("cannot build the request url " + url.text());
  return handle;
}

bool has_header(const FetchHeaders& headers, std::string_view lower_name) {
  return std::any_of(headers.begin(), headers.end(), [&](const auto& header) {
    return same_header_name(header.first, lower_name);
  });
}

// Turns the request's headers into curl's list form, so "X-Test" with value "1" becomes "X-Test:
// 1". curl does not copy the list, so the caller must keep it until the transfer ends.
Result<CurlList> header_list(const FetchExchangeRequest& request, bool sends_body) {
  CurlList list;
  for (const auto& [name, value] : request.headers) {
    // "Name;" is how curl sends a header with an empty value ("Name:" would remove it).
    const auto line = value.empty() ? name + ";" : name + ": " + value;
    if (!append(list, line.c_str())) return fail("cannot build the request headers");
  }
  // No form type of curl's own, and no waiting for a "100 Continue".
  if (sends_body && !has_header(request.headers, "content-type") &&
      !append(list, "Content-Type:")) {
    return fail("cannot build the request headers");
  }
  // An entry with nothing after its colon removes the header curl would add by itself.
  if (!append(list, "Expect:")) return fail("cannot build the request headers");
  return list;
}

// Runs the exchange to its end on the calling thread; every curl handle is gone on return.
Result<void> perform(Shared& shared, Transfer& transfer, const FetchExchangeRequest& request) {
  const auto url_text = request.url.text();
  const auto& method = request.method;
  // POST, PUT and PATCH count as sending a body even when it is empty, so a length of 0 is set for
  // them. DELETE sends one only when it was given bytes.
  const bool sends_body =
      !request.body.empty() || method == "POST" || method == "PUT" || method == "PATCH";
  // What the easy handle points to outlives it: declared first, released last.
  auto url = TRY(url_of(request.url));
  auto headers = TRY(header_list(request, sends_body));
  CurlList connect_to;
  for (const auto& rule : shared.connect_to) {
    if (!append(connect_to, rule.c_str())) return fail("cannot build the connect-to rules");
  }
  char error[CURL_ERROR_SIZE] = {};
  CurlEasy easy(curl_easy_init());
  if (!easy) return fail("cannot start an HTTP transfer");
  CURL* handle = easy.get();
  // on_fetch_header() asks this handle for the status and resolves redirects against request_url;
  // both pointers are valid only until perform() returns.
  transfer.easy = handle;
  transfer.request_url = url.get();

  TRY_VOID(set_option(handle, CURLOPT_CURLU, url.get()));
  TRY_VOID(set_option(handle, CURLOPT_PROTOCOLS_STR, request.url.scheme.c_str()));
  // Redirects are not followed here; on_fetch_header() reports the target in the head's
  // redirect_url instead.
  TRY_VOID(set_option(handle, CURLOPT_FOLLOWLOCATION, 0L));
  // Signals act on the whole process, so curl must not use them for timeouts on a transfer thread.
  TRY_VOID(set_option(handle, CURLOPT_NOSIGNAL, 1L));
  TRY_VOID(set_option(handle, CURLOPT_ERRORBUFFER, error));
  TRY_VOID(set_option(handle, CURLOPT_SHARE, shared.share.get()));
  // Turns the cookie engine on for this transfer; the jar itself is the shared one.
  TRY_VOID(set_option(handle, CURLOPT_COOKIEFILE, ""));
  TRY_VOID(set_option(handle, CURLOPT_USERAGENT, kUserAgent));
  TRY_VOID(set_option(handle, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2)));
  // A proxy's answer to CONNECT would otherwise reach on_fetch_header() and be taken for the
  // response's head.
  TRY_VOID(set_option(handle, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L));
  TRY_VOID(set_option(handle, CURLOPT_HTTPHEADER, headers.get()));
  // A timeout of zero or less leaves curl's own default in force.
  if (request.connect_timeout.count() > 0) {
    TRY_VOID(set_option(handle, CURLOPT_CONNECTTIMEOUT_MS,
                        static_cast<long>(request.connect_timeout.count())));
  }
  if (connect_to) TRY_VOID(set_option(handle, CURLOPT_CONNECT_TO, connect_to.get()));
  if (shared.extra_ca) {
    TRY_VOID(set_option(handle, CURLOPT_SSL_CTX_FUNCTION, &add_extra_ca));
    TRY_VOID(set_option(handle, CURLOPT_SSL_CTX_DATA, shared.extra_ca.get()));
  }
  TRY_VOID(set_option(handle, CURLOPT_HEADERFUNCTION, &on_fetch_header));
  TRY_VOID(set_option(handle, CURLOPT_HEADERDATA, &transfer));
  TRY_VOID(set_option(handle, CURLOPT_WRITEFUNCTION, &on_body));
  TRY_VOID(set_option(handle, CURLOPT_WRITEDATA, &transfer));
  if (method == "GET") {
    TRY_VOID(set_option(handle, CURLOPT_HTTPGET, 1L));
  } else if (method == "HEAD") {
    TRY_VOID(set_option(handle, CURLOPT_NOBODY, 1L));
  } else {
    // CURLOPT_POSTFIELDS already makes the request a POST. For other methods, such as PUT, the
    // custom name replaces that word while the body still goes out the same way.
    if (method != "POST") TRY_VOID(set_option(handle, CURLOPT_CUSTOMREQUEST, method.c_str()));
    if (sends_body) {
      // The explicit size lets the body contain zero bytes; without it curl would measure the body
      // with strlen.
      TRY_VOID(set_option(handle, CURLOPT_POSTFIELDSIZE_LARGE,
                          static_cast<curl_off_t>(request.body.size())));
      // curl keeps this pointer without copying, so request.body must stay unchanged until the
      // transfer ends. The data() of an empty body may be null, which would make curl ask a read
      // callback for the body.
      TRY_VOID(set_option(
          handle, CURLOPT_POSTFIELDS,
          request.body.empty() ? "" : reinterpret_cast<const char*>(request.body.data())));
    }
  }

  CurlMulti multi(curl_multi_init());
  if (!multi) return fail("cannot start an HTTP transfer");
  CurlMultiMember member(multi.get(), handle);
  if (!member.added()) return fail("cannot start an HTTP transfer");
  {
    // The check and the registration share one lock: a cancel either came before and is seen here,
    // or comes later and finds the multi handle to wake.
    std::lock_guard lock(transfer.mutex);
    if (transfer.cancelled) return fail(std::string(kStopped));
    transfer.multi = multi.get();
  }
  // Declared after the multi handle, so wake-ups end before it goes.
  struct Unregister {
    Transfer& transfer;
    ~Unregister() {
      std::lock_guard lock(transfer.mutex);
      transfer.multi = nullptr;
    }
  } unregister{transfer};

  std::optional<CURLcode> done;
  // Each round moves data, looks for the end, serves the waiters, then obeys a cancel or resume
  // before it sleeps. Bytes still buffered when the loop ends are left for deliver() to hand out.
  while (true) {
    int running = 0;
    if (curl_multi_perform(multi.get(), &running) != CURLM_OK) {
      return fail("HTTP request to " + url_text + " failed: the transfer broke down");
    }
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi.get(), &left)) {
      if (message->msg == CURLMSG_DONE) done = message->data.result;
    }
    if (done) break;
    // Runs before the flags are read, because taking a piece may set `resume`, which this same
    // round then acts on.
    deliver(transfer);
    bool resume = false;
    {
      std::lock_guard lock(transfer.mutex);
      if (transfer.cancelled) return fail(std::string(kStopped));
      resume = std::exchange(transfer.resume, false);
      if (resume) transfer.paused = false;
    }
    if (resume) {
      // Resuming may call on_body() at once with the refused bytes, and on_body() takes the mutex,
      // so the lock is released first. The next round then delivers those bytes without waiting in
      // the poll.
      curl_easy_pause(handle, CURLPAUSE_CONT);
      continue;
    }
    curl_multi_poll(multi.get(), nullptr, 0, kPollMilliseconds, nullptr);
  }
  if (*done == CURLE_OK) return {};
  // The callback's own reason comes first, as curl knows only that the callback refused the data.
  if (!transfer.failure.empty()) return fail(transfer.failure);
  std::string text = "HTTP request to " + url_text + " failed: ";
  // curl leaves the buffer empty for some failures; the general text for the code stands in then.
  text += error[0] != '\0' ? error : curl_easy_strerror(*done);
  return fail(std::move(text));
}

}  // namespace

// Gives a waiting caller the head, and a waiting reader one piece of the body. Both are picked
// under the lock but called after it is released, so a callback may use the transfer again without
// deadlock. A waiter is cleared as it is taken and so is called once.
void deliver(Transfer& transfer) {
  std::function<void(Result<FetchResponseHead>)> head_callback;
  std::optional<Result<FetchResponseHead>> head;
  std::function<void(Result<FetchBytes>)> read_callback;
  std::optional<Result<FetchBytes>> piece;
  {
    std::lock_guard lock(transfer.mutex);
    if (transfer.cancelled) return;
    if (transfer.head_waiter && transfer.head && !transfer.head_delivered) {
      // Moving the head out does not reset transfer.head, so this flag is what prevents a second
      // delivery.
      transfer.head_delivered = true;
      head_callback = std::exchange(transfer.head_waiter, nullptr);
      head = std::move(transfer.head);
    }
    if (transfer.read_waiter) {
      // Buffered bytes go before the outcome, so a reader gets everything received before it
      // learns of the end or a failure. An empty piece marks a successful end.
      if (!transfer.buffered.empty()) {
        piece = transfer.buffered.take(transfer.read_max);
        // Only asks for the resume; the transfer loop carries it out, since the curl handle must
        // not be used from two threads at once.
        if (transfer.paused) transfer.resume = true;
      } else if (transfer.ended) {
        piece = transfer.ended->ok() ? Result<FetchBytes>(FetchBytes{})
                                     : Result<FetchBytes>(transfer.ended->failure());
      }
      if (piece) read_callback = std::exchange(transfer.read_waiter, nullptr);
    }
  }
  if (head_callback) head_callback(std::move(*head));
  if (read_callback) read_callback(std::move(*piece));
}

void run_transfer(Shared& shared, Transfer& transfer, const FetchExchangeRequest& request) {
  auto outcome = perform(shared, transfer, request);
  {
    std::lock_guard lock(transfer.mutex);
    // Without a head the failure becomes the head's result, so whoever waits for it still gets an
    // answer. Once a head has come, a later failure reaches only the body's reader.
    if (!transfer.head && !transfer.head_delivered) {
      transfer.head = outcome ? Result<FetchResponseHead>(fail(std::string(kNoHead)))
                              : Result<FetchResponseHead>(outcome.failure());
    }
    transfer.ended = std::move(outcome);
  }
  deliver(transfer);
}

// Drops both waiters without calling them, and deliver() stays silent from then on. The loop, once
// woken, sees the flag and returns, while on_body() refuses further data. A second cancel does
// nothing.
void cancel_transfer(Transfer& transfer) {
  std::function<void(Result<FetchResponseHead>)> head_waiter;
  std::function<void(Result<FetchBytes>)> read_waiter;
  // Declared after the callbacks, so they are released outside the lock.
  std::lock_guard lock(transfer.mutex);
  if (transfer.cancelled) return;
  transfer.cancelled = true;
  head_waiter = std::exchange(transfer.head_waiter, nullptr);
  read_waiter = std::exchange(transfer.read_waiter, nullptr);
  transfer.wake();
}

}  // namespace tavlo::platform
