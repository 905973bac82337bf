#pragma once

// The libcurl fetch transport's inside: what an exchange (any thread) shares with the thread that
// runs its transfer, and that thread's work. Only the transport's own files include this.

#include <openssl/x509.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/fetch_transport.hpp"
#include "platform/linux/curl_fetch_transport.hpp"
#include "platform/linux/curl_handles.hpp"

namespace tavlo::platform {

struct X509Deleter {
  void operator()(X509* cert) const { X509_free(cert); }
};
using X509Ptr = std::unique_ptr<X509, X509Deleter>;

// Bytes in arrival order, taken from the front.
class ByteQueue {
 public:
  void append(const char* data, std::size_t size) {
    pieces_.emplace_back(reinterpret_cast<const std::uint8_t*>(data),
                         reinterpret_cast<const std::uint8_t*>(data) + size);
    size_ += size;
  }
  framework::FetchBytes take(std::size_t max) {
    framework::FetchBytes out;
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
  std::deque<framework::FetchBytes> pieces_;
  std::size_t offset_ = 0;
  std::size_t size_ = 0;
};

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

  std::optional<Result<framework::FetchResponseHead>> head;
  bool head_delivered = false;
  std::function<void(Result<framework::FetchResponseHead>)> head_waiter;

  ByteQueue buffered;
  bool paused = false;  // the write callback paused the transfer: the buffer was full
  bool resume = false;  // asks the thread to resume it
  std::optional<Result<void>> ended;
  std::size_t read_max = 0;
  std::function<void(Result<framework::FetchBytes>)> read_waiter;

  bool thread_done = false;  // under the transport's workers mutex

  // Only the transfer thread touches these, inside curl's callbacks.
  CURL* easy = nullptr;
  CURLU* request_url = nullptr;
  framework::FetchHeaders headers;
  std::string status_text;
  std::size_t header_bytes = 0;
  bool head_complete = false;
  std::string failure;

  void wake() {
    if (multi != nullptr) curl_multi_wakeup(multi);
  }
};

// Runs what is ready to be handed over, outside the lock.
void deliver(CurlFetchTransport::Transfer& transfer);

// Stops the transfer: its thread wakes, leaves the loop and releases the handles. Callbacks not
// yet run are dropped.
void cancel_transfer(CurlFetchTransport::Transfer& transfer);

// Runs the exchange to its end on the calling thread, then hands over how it ended.
void run_transfer(CurlFetchTransport::Shared& shared, CurlFetchTransport::Transfer& transfer,
                  const framework::FetchExchangeRequest& request);

// curl's header callback (the user pointer is the Transfer): gathers the response head.
std::size_t on_fetch_header(char* data, std::size_t size, std::size_t count, void* user);

// Whether a header name is `lower_name`, compared without case.
[[nodiscard]] bool same_header_name(std::string_view name, std::string_view lower_name);

// The text without the blanks around it and its line end.
[[nodiscard]] std::string_view trimmed_header_text(std::string_view text);

}  // namespace tavlo::platform
