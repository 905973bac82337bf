#pragma once

// The HTTP port over libcurl: the system trust store, proxies from the environment (http_proxy,
// https_proxy, no_proxy), redirects and time-outs.

#include "framework/http_client.hpp"

namespace tavlo::platform {

class CurlHttpClient final : public framework::HttpClient {
 public:
  Result<void> get(const framework::HttpRequest& request,
                   const framework::HttpReceiver& receiver) override;
};

}  // namespace tavlo::platform
