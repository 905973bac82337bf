/*
 * Runs each HTTP exchange on a thread of its own and hands the caller an object that shares a
 * Transfer with that thread. create() builds the state the exchanges have in common, start()
 * launches a worker that calls run_transfer, and the exchange leaves its callbacks in the Transfer
 * for deliver() to serve. workers_mutex_ guards the worker list, the stopping flag and
 * thread_done, while a Transfer's other state has its own mutex. Ended threads are joined by
 * reap() and the rest by shutdown(), both without holding workers_mutex_.
 */
#include "platform/linux/curl_fetch_transport.hpp"

#include <openssl/pem.h>
#include <openssl/x509.h>

#include <algorithm>
#include <functional>
#include <string_view>
#include <system_error>
#include <utility>

#include "framework/lazy_fetch_transport.hpp"
#include "platform/linux/curl_fetch_transfer.hpp"
#include "platform/linux/curl_handles.hpp"

namespace tavlo::platform {
namespace {

using framework::FetchBytes;
using framework::FetchExchangeRequest;
using framework::FetchResponseHead;
using Transfer = CurlFetchTransport::Transfer;
using Shared = CurlFetchTransport::Shared;

constexpr std::string_view kShuttingDown = "the HTTP fetch is shutting down";

struct BioDeleter {
  void operator()(BIO* bio) const { BIO_free(bio); }
};
using BioPtr = std::unique_ptr<BIO, BioDeleter>;

// One mutex per kind of shared data, so a cookie access does not wait for a DNS lookup. The access
// kind is ignored: readers lock exclusively too.
void lock_share(CURL* /*easy*/, curl_lock_data data, curl_lock_access /*access*/, void* user) {
  static_cast<Shared*>(user)->locks.at(static_cast<std::size_t>(data)).lock();
}

void unlock_share(CURL* /*easy*/, curl_lock_data data, void* user) {
  static_cast<Shared*>(user)->locks.at(static_cast<std::size_t>(data)).unlock();
}

class CurlFetchExchange final : public framework::FetchExchange {
 public:
  explicit CurlFetchExchange(std::shared_ptr<Transfer> transfer) : transfer_(std::move(transfer)) {}
  // The worker holds its own reference to the Transfer, so dropping the exchange cannot pull it
  // from under a running thread.
  ~CurlFetchExchange() override { cancel(); }

  void await_head(std::function<void(Result<FetchResponseHead>)> done) override {
    {
      std::lock_guard lock(transfer_->mutex);
      if (transfer_->cancelled || transfer_->head_delivered) return;
      // Stored before deliver() runs, so a head that has already arrived is handed over at once,
      // possibly before this method returns.
      transfer_->head_waiter = std::move(done);
    }
    deliver(*transfer_);
  }

  void read(std::size_t max, std::function<void(Result<FetchBytes>)> done) override {
    {
      std::lock_guard lock(transfer_->mutex);
      // One read at a time: a second one made while the first still waits is ignored and its
      // callback is not kept.
      if (transfer_->cancelled || transfer_->read_waiter) return;
      transfer_->read_max = max;
      transfer_->read_waiter = std::move(done);
    }
    deliver(*transfer_);
    std::lock_guard lock(transfer_->mutex);
    // Taking bytes may have made room for a paused transfer. The lock is needed because wake()
    // reads multi, which the transfer thread sets.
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
    // The BIO reads the string in place, so options must outlive it. Only the first certificate in
    // the text is taken, and a text that yields none fails the whole creation.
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
  // Must come before the lock below, since reap() takes the same mutex.
  reap();
  std::lock_guard lock(workers_mutex_);
  // Checked under the lock that also covers adding the worker: shutdown() either finds the new
  // worker in the list or has already made this call fail.
  if (stopping_) return fail(std::string(kShuttingDown));
  auto transfer = std::make_shared<Transfer>();
  try {
    // The raw this stays valid because the destructor joins the listed threads. A thread that
    // finishes at once still waits for the mutex, so it is in the list before it is marked done.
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
      // Taken first, because splice moves the node into the other list and the iterator goes with
      // it.
      const auto next = std::next(it);
      if (it->transfer->thread_done) ended.splice(ended.end(), workers_, it);
      it = next;
    }
  }
  // Joined outside the lock, so other callers need not wait while a thread makes its last steps.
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
    // An empty list counts as idle, so the wait then returns immediately.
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
  // All are cancelled before the first join, so the threads wind down side by side. Joining under
  // workers_mutex_ would deadlock, as a worker needs it to set thread_done. A repeated call finds
  // an empty list.
  for (auto& worker : workers) cancel_transfer(*worker.transfer);
  for (auto& worker : workers) worker.thread.join();
}

Result<std::string> CurlFetchTransport::export_cookies() {
  CurlEasy easy(curl_easy_init());
  if (!easy) return fail("cannot read the cookie jar");
  // Without the shared jar this would read an empty one, and the saved file would lose them all.
  TRY_VOID(set_option(easy.get(), CURLOPT_SHARE, shared_->share.get()));
  curl_slist* raw = nullptr;
  if (curl_easy_getinfo(easy.get(), CURLINFO_COOKIELIST, &raw) != CURLE_OK) {
    return fail("cannot read the cookie jar");
  }
  CurlList lines(raw);
  std::string text;
  // An empty jar gives a null list and so an empty text, which is not a failure.
  for (auto* line = lines.get(); line != nullptr; line = line->next) {
    text.append(line->data).append("\n");
  }
  return text;
}

Result<void> CurlFetchTransport::import_cookies(std::string_view jar) {
  CurlEasy easy(curl_easy_init());
  if (!easy) return fail("cannot fill the cookie jar");
  TRY_VOID(set_option(easy.get(), CURLOPT_SHARE, shared_->share.get()));
  constexpr std::string_view kHttpOnlyPrefix = "#HttpOnly_";
  while (!jar.empty()) {
    // For "a\nb" the first pass takes "a" and removes two characters; the second finds no line
    // end, takes "b" and removes just the one left.
    const auto end = std::min(jar.find('\n'), jar.size());
    const auto line = trimmed_header_text(jar.substr(0, end));
    jar.remove_prefix(std::min(end + 1, jar.size()));
    // Comments aside from curl's mark of HTTP-only cookies.
    if (line.empty() || (line.starts_with('#') && !line.starts_with(kHttpOnlyPrefix))) continue;
    const std::string text(line);
    TRY_VOID(set_option(easy.get(), CURLOPT_COOKIELIST, text.c_str()));
  }
  return {};
}

}  // namespace tavlo::platform

namespace tavlo::framework {

std::shared_ptr<FetchTransport> create_default_fetch_transport() {
  // Only the factory is handed over here; curl is set up when it is called, and a failure of
  // create() is passed on as its result.
  return std::make_shared<LazyFetchTransport>([]() -> Result<std::shared_ptr<FetchTransport>> {
    return std::shared_ptr<FetchTransport>(TRY(platform::CurlFetchTransport::create()));
  });
}

}  // namespace tavlo::framework
