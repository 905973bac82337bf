#pragma once

// Makes libcurl refuse one option, as a libcurl built without it (or too old for it) does, for as
// long as the object lives. The test programs stand in for curl_easy_setopt: every other option
// goes on to libcurl unchanged, from any thread.

#include <curl/curl.h>

namespace tavlo::testing {

class RefusedCurlOption {
 public:
  explicit RefusedCurlOption(CURLoption option);
  RefusedCurlOption(const RefusedCurlOption&) = delete;
  RefusedCurlOption& operator=(const RefusedCurlOption&) = delete;
  ~RefusedCurlOption();
};

}  // namespace tavlo::testing
