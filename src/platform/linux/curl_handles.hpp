#pragma once

// Owning types for libcurl's handles, and the process-wide initialisation both HTTP back-ends
// share.

#include <curl/curl.h>

#include <memory>
#include <mutex>
#include <string>

#include "framework/result.hpp"

namespace tavlo::platform {

// curl_global_init is not thread-safe on every libcurl build: run it once, before any handle.
inline void ensure_curl_initialized() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct CurlEasyDeleter {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
using CurlEasy = std::unique_ptr<CURL, CurlEasyDeleter>;

struct CurlMultiDeleter {
  void operator()(CURLM* handle) const { curl_multi_cleanup(handle); }
};
using CurlMulti = std::unique_ptr<CURLM, CurlMultiDeleter>;

struct CurlShareDeleter {
  void operator()(CURLSH* handle) const { curl_share_cleanup(handle); }
};
using CurlShare = std::unique_ptr<CURLSH, CurlShareDeleter>;

struct CurlUrlDeleter {
  void operator()(CURLU* handle) const { curl_url_cleanup(handle); }
};
using CurlUrl = std::unique_ptr<CURLU, CurlUrlDeleter>;

struct CurlListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using CurlList = std::unique_ptr<curl_slist, CurlListDeleter>;

// Appends a line; false when out of memory (the list is kept as it was).
[[nodiscard]] inline bool append(CurlList& list, const char* line) {
  auto* grown = curl_slist_append(list.get(), line);
  if (grown == nullptr) return false;
  (void)list.release();
  list.reset(grown);
  return true;
}

// Sets one option of a transfer. A refused option is a failure, so a request never goes out with
// fewer guards (https only, its time limits, its certificate authority) than it was given.
template <typename Value>
[[nodiscard]] Result<void> set_option(CURL* handle, CURLoption option, Value value) {
  const auto code = curl_easy_setopt(handle, option, value);
  if (code == CURLE_OK) return {};
  const auto* known = curl_easy_option_by_id(option);
  const auto name = known != nullptr ? "CURLOPT_" + std::string(known->name)
                                     : "option " + std::to_string(static_cast<int>(option));
  return fail("cannot set up the HTTP request: libcurl refused " + name + " (" +
              curl_easy_strerror(code) + ")");
}

// An easy handle added to a multi handle, removed again before either is cleaned up.
class CurlMultiMember {
 public:
  CurlMultiMember(CURLM* multi, CURL* easy) : multi_(multi), easy_(easy) {
    added_ = curl_multi_add_handle(multi_, easy_) == CURLM_OK;
  }
  CurlMultiMember(const CurlMultiMember&) = delete;
  CurlMultiMember& operator=(const CurlMultiMember&) = delete;
  ~CurlMultiMember() {
    if (added_) curl_multi_remove_handle(multi_, easy_);
  }
  [[nodiscard]] bool added() const { return added_; }

 private:
  CURLM* multi_;
  CURL* easy_;
  bool added_ = false;
};

}  // namespace tavlo::platform
