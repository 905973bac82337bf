#include "platform/linux/curl_fetch_transport.hpp"

#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <deque>
#include <functional>
#include <optional>
#include <string_view>
#include <system_error>
#include <utility>

#include "framework/lazy_fetch_transport.hpp"
#include "platform/linux/curl_handles.hpp"

namespace tavlo::platform {
namespace {

using framework::FetchBytes;
using framework::FetchExchangeRequest;
using framework::FetchHeaders;
using framework::FetchResponseHead;

constexpr const char* kUserAgent = "Tavlo-Desktop";
// The longest wait between two looks at the transfer when nothing wakes it.
constexpr int kPollMilliseconds = 1000;
constexpr std::string_view kStopped = "the transfer was stopped";
constexpr std::string_view kShuttingDown = "the HTTP fetch is shutting down";
constexpr std::string_view kNoHead = "the response ended before its head";

struct X509Deleter {
  void operator()(X509* cert) const { X509_free(cert); }
};
using X509Ptr = std::unique_ptr<X509, X509Deleter>;

struct BioDeleter {
  void operator()(BIO* bio) const { BIO_free(bio); }
};
using BioPtr = std::unique_ptr<BIO, BioDeleter>;

// Bytes in arrival order, taken from the front.
class ByteQueue {
 public:
  void append(const char* data, std::size_t size) {
    pieces_.emplace_back(reinterpret_cast<const std::uint8_t*>(data),
                         reinterpret_cast<const std::uint8_t*>(data) + size);
    size_ += size;
  }
  FetchBytes take(std::size_t max) {
    FetchBytes out;
    out.reserve(std::min(max, size_));
    while (out.size() < max && !pieces_.empty()) {
      auto& front = pieces_.front();
      const auto count = std::min(max - out.size(), front.size() - offset_);
      const auto begin = front.begin() + static_cast<std::ptrdiff_t>(offset_);
      out.insert(out.end(), begin, begin + static_cast<std::ptrdiff_t>(count));
      offset_ += count;
      if (offset_ == front.size()) {
        pieces_.pop_front();
        offset_ = 0;
      }
    }
    size_ -= out.size();
    return out;
  }
  [[nodiscard]] std::size_t size() const { return size_; }
  [[nodiscard]] bool empty() const { return size_ == 0; }

 private:
  std::deque<FetchBytes> pieces_;
  std::size_t offset_ = 0;
  std::size_t size_ = 0;
};

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' ||
                           text.back() == '\n')) {
    text.remove_suffix(1);
  }
  return text;
}

}  // namespace

struct CurlFetchTransport::Shared {
  CurlShare share;
  std::array<std::mutex, CURL_LOCK_DATA_LAST> locks;
  X509Ptr extra_ca;
  std::vector<std::string> connect_to;
};

// What the exchange (any thread) and its transfer thread share.
struct CurlFetchTransport::Transfer {
  std::mutex mutex;
  bool cancelled = false;
  CURLM* multi = nullptr;  // set while the thread drives it, for wake-ups

  std::optional<Result<FetchResponseHead>> head;
  bool head_delivered = false;
  std::function<void(Result<FetchResponseHead>)> head_waiter;

  ByteQueue buffered;
  bool paused = false;  // the write callback paused the transfer: the buffer was full
  bool resume = false;  // asks the thread to resume it
  std::optional<Result<void>> ended;
  std::size_t read_max = 0;
  std::function<void(Result<FetchBytes>)> read_waiter;

  bool thread_done = false;  // under the transport's workers mutex

  // Only the transfer thread touches these, inside curl's callbacks.
  CURL* easy = nullptr;
  CURLU* request_url = nullptr;
  FetchHeaders headers;
  std::string status_text;
  std::size_t header_bytes = 0;
  bool head_complete = false;
  std::string failure;

  void wake() {
    if (multi != nullptr) curl_multi_wakeup(multi);
  }
};

namespace {

using Transfer = CurlFetchTransport::Transfer;
using Shared = CurlFetchTransport::Shared;

// Runs what is ready to be handed over, outside the lock.
void deliver(Transfer& transfer) {
  std::function<void(Result<FetchResponseHead>)> head_callback;
  std::optional<Result<FetchResponseHead>> head;
  std::function<void(Result<FetchBytes>)> read_callback;
  std::optional<Result<FetchBytes>> piece;
  {
    std::lock_guard lock(transfer.mutex);
    if (transfer.cancelled) return;
    if (transfer.head_waiter && transfer.head && !transfer.head_delivered) {
      transfer.head_delivered = true;
      head_callback = std::exchange(transfer.head_waiter, nullptr);
      head = std::move(transfer.head);
    }
    if (transfer.read_waiter) {
      if (!transfer.buffered.empty()) {
        piece = transfer.buffered.take(transfer.read_max);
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

bool same_name(std::string_view name, std::string_view lower_name) {
  return name.size() == lower_name.size() &&
         std::equal(name.begin(), name.end(), lower_name.begin(), [](char a, char b) {
           return std::tolower(static_cast<unsigned char>(a)) == b;
         });
}

// A redirect's Location resolved against the request's URL, as a browser would follow it.
std::string resolve_location(CURLU* base, const FetchHeaders& headers) {
  const std::string* location = nullptr;
  for (const auto& [name, value] : headers) {
    if (same_name(name, "location")) location = &value;
  }
  if (location == nullptr || location->empty()) return {};
  CurlUrl resolved(curl_url_dup(base));
  char* text = nullptr;
  if (resolved && curl_url_set(resolved.get(), CURLUPART_URL, location->c_str(), 0) == CURLUE_OK &&
      curl_url_get(resolved.get(), CURLUPART_URL, &text, 0) == CURLUE_OK) {
    std::string url(text);
    curl_free(text);
    return url;
  }
  // Not a URL curl can read: the plugin refuses it as it was given.
  return *location;
}

std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  const auto bytes = size * count;
  // Trailers after a chunked body are not part of the head.
  if (transfer.head_complete) return bytes;
  transfer.header_bytes += bytes;
  if (transfer.header_bytes > kMaxFetchResponseHeaderBytes) {
    transfer.failure = "the response headers are larger than " +
                       std::to_string(kMaxFetchResponseHeaderBytes) + " bytes";
    return 0;
  }
  const auto line = trimmed(std::string_view(data, bytes));
  if (line.starts_with("HTTP/")) {
    // A new head: after an informational answer, or the first one.
    transfer.headers.clear();
    const auto code = line.find(' ');
    const auto reason = code == std::string_view::npos ? code : line.find(' ', code + 1);
    transfer.status_text = reason == std::string_view::npos
                               ? std::string()
                               : std::string(trimmed(line.substr(reason)));
    return bytes;
  }
  if (!line.empty()) {
    const char first = data[0];
    if ((first == ' ' || first == '\t') && !transfer.headers.empty()) {
      // An obsolete folded line continues the previous value.
      transfer.headers.back().second.append(" ").append(line);
    } else if (const auto colon = line.find(':'); colon != std::string_view::npos) {
      transfer.headers.emplace_back(std::string(line.substr(0, colon)),
                                    std::string(trimmed(line.substr(colon + 1))));
    }
    return bytes;
  }
  long status = 0;
  curl_easy_getinfo(transfer.easy, CURLINFO_RESPONSE_CODE, &status);
  if (status >= 100 && status < 200) return bytes;
  FetchResponseHead head;
  head.status = status;
  head.status_text = std::move(transfer.status_text);
  head.headers = std::move(transfer.headers);
  curl_off_t length = -1;
  if (curl_easy_getinfo(transfer.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK &&
      length >= 0) {
    head.content_length = static_cast<std::uint64_t>(length);
  }
  if (status >= 300 && status < 400) {
    head.redirect_url = resolve_location(transfer.request_url, head.headers);
  }
  transfer.head_complete = true;
  std::lock_guard lock(transfer.mutex);
  transfer.head = std::move(head);
  return bytes;
}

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

CURLcode add_extra_ca(CURL* /*easy*/, void* ssl_context, void* user) {
  auto* store = SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(ssl_context));
  if (store == nullptr || X509_STORE_add_cert(store, static_cast<X509*>(user)) != 1) {
    return CURLE_SSL_CACERT_BADFILE;
  }
  return CURLE_OK;
}

void lock_share(CURL* /*easy*/, curl_lock_data data, curl_lock_access /*access*/, void* user) {
  static_cast<Shared*>(user)->locks.at(static_cast<std::size_t>(data)).lock();
}

void unlock_share(CURL* /*easy*/, curl_lock_data data, void* user) {
  static_cast<Shared*>(user)->locks.at(static_cast<std::size_t>(data)).unlock();
}

Result<CurlUrl> url_of(const framework::FetchUrl& url) {
  CurlUrl handle(curl_url());
  if (!handle) return fail("cannot build the request url");
  // The parts the scope check saw, so curl never reads the host out of a text again.
  bool ok = curl_url_set(handle.get(), CURLUPART_SCHEME, url.scheme.c_str(), 0) == CURLUE_OK &&
            curl_url_set(handle.get(), CURLUPART_HOST, url.host.c_str(), 0) == CURLUE_OK &&
            curl_url_set(handle.get(), CURLUPART_PATH, url.path.c_str(), 0) == CURLUE_OK;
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
  return std::any_of(headers.begin(), headers.end(),
                     [&](const auto& header) { return same_name(header.first, lower_name); });
}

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
  if (!append(list, "Expect:")) return fail("cannot build the request headers");
  return list;
}

// Runs the exchange to its end on the calling thread; every curl handle is gone on return.
Result<void> perform(Shared& shared, Transfer& transfer, const FetchExchangeRequest& request) {
  const auto url_text = request.url.text();
  const auto& method = request.method;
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
  transfer.easy = handle;
  transfer.request_url = url.get();

  curl_easy_setopt(handle, CURLOPT_CURLU, url.get());
  curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, request.url.scheme.c_str());
  curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, error);
  curl_easy_setopt(handle, CURLOPT_SHARE, shared.share.get());
  // Turns the cookie engine on for this transfer; the jar itself is the shared one.
  curl_easy_setopt(handle, CURLOPT_COOKIEFILE, "");
  curl_easy_setopt(handle, CURLOPT_USERAGENT, kUserAgent);
  curl_easy_setopt(handle, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
  curl_easy_setopt(handle, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get());
  if (request.connect_timeout.count() > 0) {
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS,
                     static_cast<long>(request.connect_timeout.count()));
  }
  if (connect_to) curl_easy_setopt(handle, CURLOPT_CONNECT_TO, connect_to.get());
  if (shared.extra_ca) {
    if (curl_easy_setopt(handle, CURLOPT_SSL_CTX_FUNCTION, &add_extra_ca) != CURLE_OK) {
      return fail("this libcurl cannot add a certificate authority");
    }
    curl_easy_setopt(handle, CURLOPT_SSL_CTX_DATA, shared.extra_ca.get());
  }
  curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, &on_header);
  curl_easy_setopt(handle, CURLOPT_HEADERDATA, &transfer);
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &on_body);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, &transfer);
  if (method == "GET") {
    curl_easy_setopt(handle, CURLOPT_HTTPGET, 1L);
  } else if (method == "HEAD") {
    curl_easy_setopt(handle, CURLOPT_NOBODY, 1L);
  } else {
    if (method != "POST") curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, method.c_str());
    if (sends_body) {
      curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE,
                       static_cast<curl_off_t>(request.body.size()));
      curl_easy_setopt(
          handle, CURLOPT_POSTFIELDS,
          request.body.empty() ? "" : reinterpret_cast<const char*>(request.body.data()));
    }
  }

  CurlMulti multi(curl_multi_init());
  if (!multi) return fail("cannot start an HTTP transfer");
  CurlMultiMember member(multi.get(), handle);
  if (!member.added()) return fail("cannot start an HTTP transfer");
  {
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
    deliver(transfer);
    bool resume = false;
    {
      std::lock_guard lock(transfer.mutex);
      if (transfer.cancelled) return fail(std::string(kStopped));
      resume = std::exchange(transfer.resume, false);
      if (resume) transfer.paused = false;
    }
    if (resume) {
      curl_easy_pause(handle, CURLPAUSE_CONT);
      continue;
    }
    curl_multi_poll(multi.get(), nullptr, 0, kPollMilliseconds, nullptr);
  }
  if (*done == CURLE_OK) return {};
  if (!transfer.failure.empty()) return fail(transfer.failure);
  std::string text = "HTTP request to " + url_text + " failed: ";
  text += error[0] != '\0' ? error : curl_easy_strerror(*done);
  return fail(std::move(text));
}

void run_transfer(Shared& shared, Transfer& transfer, const FetchExchangeRequest& request) {
  auto outcome = perform(shared, transfer, request);
  {
    std::lock_guard lock(transfer.mutex);
    if (!transfer.head && !transfer.head_delivered) {
      transfer.head = outcome ? Result<FetchResponseHead>(fail(std::string(kNoHead)))
                              : Result<FetchResponseHead>(outcome.failure());
    }
    transfer.ended = std::move(outcome);
  }
  deliver(transfer);
}

// Stops the transfer: its thread wakes, leaves the loop and releases the handles. Callbacks not
// yet run are dropped.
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

class CurlFetchExchange final : public framework::FetchExchange {
 public:
  explicit CurlFetchExchange(std::shared_ptr<Transfer> transfer) : transfer_(std::move(transfer)) {}
  ~CurlFetchExchange() override { cancel(); }

  void await_head(std::function<void(Result<FetchResponseHead>)> done) override {
    {
      std::lock_guard lock(transfer_->mutex);
      if (transfer_->cancelled || transfer_->head_delivered) return;
      transfer_->head_waiter = std::move(done);
    }
    deliver(*transfer_);
  }

  void read(std::size_t max, std::function<void(Result<FetchBytes>)> done) override {
    {
      std::lock_guard lock(transfer_->mutex);
      if (transfer_->cancelled || transfer_->read_waiter) return;
      transfer_->read_max = max;
      transfer_->read_waiter = std::move(done);
    }
    deliver(*transfer_);
    std::lock_guard lock(transfer_->mutex);
    if (transfer_->resume) transfer_->wake();
  }

  void cancel() override { cancel_transfer(*transfer_); }

 private:
  std::shared_ptr<Transfer> transfer_;
};

}  // namespace

Result<std::shared_ptr<CurlFetchTransport>> CurlFetchTransport::create(CurlFetchOptions options) {
  ensure_curl_initialized();
  auto shared = std::make_shared<Shared>();
  shared->share.reset(curl_share_init());
  if (!shared->share) return fail("cannot create the HTTP fetch's cookie jar");
  auto* share = shared->share.get();
  if (curl_share_setopt(share, CURLSHOPT_LOCKFUNC, &lock_share) != CURLSHE_OK ||
      curl_share_setopt(share, CURLSHOPT_UNLOCKFUNC, &unlock_share) != CURLSHE_OK ||
      curl_share_setopt(share, CURLSHOPT_USERDATA, shared.get()) != CURLSHE_OK ||
      curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE) != CURLSHE_OK ||
      curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS) != CURLSHE_OK ||
      curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION) != CURLSHE_OK) {
    return fail("cannot set up the HTTP fetch's shared state");
  }
  if (!options.extra_ca_pem.empty()) {
    BioPtr bio(BIO_new_mem_buf(options.extra_ca_pem.data(),
                               static_cast<int>(options.extra_ca_pem.size())));
    if (bio) shared->extra_ca.reset(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr));
    if (!shared->extra_ca) return fail("the extra certificate authority is not a PEM certificate");
  }
  shared->connect_to = std::move(options.connect_to);
  return std::make_shared<CurlFetchTransport>(Key{}, std::move(shared));
}

CurlFetchTransport::CurlFetchTransport(Key /*key*/, std::shared_ptr<Shared> shared)
    : shared_(std::move(shared)) {}

CurlFetchTransport::~CurlFetchTransport() {
  shutdown();
}

Result<std::shared_ptr<framework::FetchExchange>> CurlFetchTransport::start(
    FetchExchangeRequest request) {
  reap();
  std::lock_guard lock(workers_mutex_);
  if (stopping_) return fail(std::string(kShuttingDown));
  auto transfer = std::make_shared<Transfer>();
  try {
    std::thread thread([this, shared = shared_, transfer, request = std::move(request)] {
      run_transfer(*shared, *transfer, request);
      {
        std::lock_guard ended(workers_mutex_);
        transfer->thread_done = true;
      }
      worker_ended_.notify_all();
    });
    workers_.push_back({std::move(thread), transfer});
  } catch (const std::system_error& error) {
    return fail(std::string("cannot start an HTTP transfer: ") + error.what());
  }
  return std::shared_ptr<framework::FetchExchange>(
      std::make_shared<CurlFetchExchange>(std::move(transfer)));
}

void CurlFetchTransport::reap() {
  std::list<Worker> ended;
  {
    std::lock_guard lock(workers_mutex_);
    for (auto it = workers_.begin(); it != workers_.end();) {
      const auto next = std::next(it);
      if (it->transfer->thread_done) ended.splice(ended.end(), workers_, it);
      it = next;
    }
  }
  for (auto& worker : ended) worker.thread.join();
}

std::size_t CurlFetchTransport::running_transfers() {
  reap();
  std::lock_guard lock(workers_mutex_);
  return workers_.size();
}

bool CurlFetchTransport::wait_until_idle(std::chrono::milliseconds limit) {
  {
    std::unique_lock lock(workers_mutex_);
    const bool idle = worker_ended_.wait_for(lock, limit, [this] {
      for (const auto& worker : workers_) {
        if (!worker.transfer->thread_done) return false;
      }
      return true;
    });
    if (!idle) return false;
  }
  reap();
  return true;
}

void CurlFetchTransport::shutdown() {
  std::list<Worker> workers;
  {
    std::lock_guard lock(workers_mutex_);
    stopping_ = true;
    workers.swap(workers_);
  }
  for (auto& worker : workers) cancel_transfer(*worker.transfer);
  for (auto& worker : workers) worker.thread.join();
}

Result<std::string> CurlFetchTransport::export_cookies() {
  CurlEasy easy(curl_easy_init());
  if (!easy) return fail("cannot read the cookie jar");
  curl_easy_setopt(easy.get(), CURLOPT_SHARE, shared_->share.get());
  curl_slist* raw = nullptr;
  if (curl_easy_getinfo(easy.get(), CURLINFO_COOKIELIST, &raw) != CURLE_OK) {
    return fail("cannot read the cookie jar");
  }
  CurlList lines(raw);
  std::string text;
  for (auto* line = lines.get(); line != nullptr; line = line->next) {
    text.append(line->data).append("\n");
  }
  return text;
}

Result<void> CurlFetchTransport::import_cookies(std::string_view jar) {
  CurlEasy easy(curl_easy_init());
  if (!easy) return fail("cannot fill the cookie jar");
  curl_easy_setopt(easy.get(), CURLOPT_SHARE, shared_->share.get());
  constexpr std::string_view kHttpOnlyPrefix = "#HttpOnly_";
  while (!jar.empty()) {
    const auto end = std::min(jar.find('\n'), jar.size());
    const auto line = trimmed(jar.substr(0, end));
    jar.remove_prefix(std::min(end + 1, jar.size()));
    // Comments aside from curl's mark of HTTP-only cookies.
    if (line.empty() || (line.starts_with('#') && !line.starts_with(kHttpOnlyPrefix))) continue;
    const std::string text(line);
    if (curl_easy_setopt(easy.get(), CURLOPT_COOKIELIST, text.c_str()) != CURLE_OK) {
      return fail("cannot fill the cookie jar");
    }
  }
  return {};
}

}  // namespace tavlo::platform

namespace tavlo::framework {

std::shared_ptr<FetchTransport> create_default_fetch_transport() {
  return std::make_shared<LazyFetchTransport>([]() -> Result<std::shared_ptr<FetchTransport>> {
    return std::shared_ptr<FetchTransport>(TRY(platform::CurlFetchTransport::create()));
  });
}

}  // namespace tavlo::framework
