#include "support/refused_curl_option.hpp"

#include <dlfcn.h>

#include <atomic>
#include <cstdarg>
#include <cstdlib>

namespace tavlo::testing {
namespace {

constexpr int kNoOption = -1;
std::atomic<int> refused_option{kNoOption};

using SetOption = CURLcode (*)(CURL*, CURLoption, ...);

SetOption libcurl_set_option() {
  static const auto real = reinterpret_cast<SetOption>(::dlsym(RTLD_NEXT, "curl_easy_setopt"));
  if (real == nullptr) std::abort();
  return real;
}

}  // namespace

RefusedCurlOption::RefusedCurlOption(CURLoption option) {
  refused_option = static_cast<int>(option);
}

RefusedCurlOption::~RefusedCurlOption() {
  refused_option = kNoOption;
}

}  // namespace tavlo::testing

// Defined in the test program, so the code under test calls this one; the value is passed on as
// the type its option's number range stands for. The last named parameter is curl.h's enum, as in
// libcurl itself: an int in size, so va_start finds the value where it is.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wvarargs"
extern "C" CURLcode curl_easy_setopt(CURL* handle, CURLoption option, ...) {
  if (static_cast<int>(option) == tavlo::testing::refused_option) return CURLE_UNKNOWN_OPTION;
  const auto real = tavlo::testing::libcurl_set_option();
  va_list args;
  va_start(args, option);
  CURLcode code = CURLE_OK;
  if (option < CURLOPTTYPE_OBJECTPOINT) {
    code = real(handle, option, va_arg(args, long));
  } else if (option >= CURLOPTTYPE_OFF_T && option < CURLOPTTYPE_BLOB) {
    code = real(handle, option, va_arg(args, curl_off_t));
  } else {
    // Data, text, list, function and blob options all take one pointer.
    code = real(handle, option, va_arg(args, void*));
  }
  va_end(args);
  return code;
}
#pragma GCC diagnostic pop
