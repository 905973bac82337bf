#pragma once

// An HTTP client that answers from a table of URLs and records what was asked.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "framework/http_client.hpp"

namespace tavlo::testing {

struct FakeHttpResponse {
  FakeHttpResponse(long status = 200, std::string body = {})  // NOLINT: implicit by design
      : status(status), body(std::move(body)) {}

  long status = 200;
  std::string body;
  // The Content-Length the server declares; the body's size when unset. A body shorter than the
  // declared length fails the transfer, as a real client reports it, unless `notice_short_body`
  // is off.
  std::optional<std::uint64_t> declared_length;
  bool declare_length = true;
  bool notice_short_body = true;
  std::size_t chunk = 16 * 1024;
};

class FakeHttpClient final : public framework::HttpClient {
 public:
  Result<void> get(const framework::HttpRequest& request,
                   const framework::HttpReceiver& receiver) override {
    FakeHttpResponse response;
    std::function<void()> gate;
    {
      std::lock_guard lock(mutex_);
      requests_.push_back(request);
      const auto found = responses_.find(request.url);
      if (found == responses_.end()) return fail("could not resolve host for " + request.url);
      response = found->second;
      gate = before_body_;
    }
    framework::HttpResponseStart start{response.status, std::nullopt};
    if (response.declare_length) {
      start.content_length = response.declared_length.value_or(response.body.size());
    }
    if (receiver.on_start && !receiver.on_start(start)) {
      return fail(std::string(framework::kHttpTransferStopped));
    }
    if (gate) gate();
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(response.body.data());
    for (std::size_t at = 0; at < response.body.size(); at += response.chunk) {
      if (receiver.cancelled && receiver.cancelled()) {
        return fail(std::string(framework::kHttpTransferStopped));
      }
      const auto piece = std::min(response.chunk, response.body.size() - at);
      if (receiver.on_data && !receiver.on_data({bytes + at, piece})) {
        return fail(std::string(framework::kHttpTransferStopped));
      }
    }
    if (response.notice_short_body && start.content_length &&
        *start.content_length > response.body.size()) {
      return fail("transfer closed with outstanding read data remaining");
    }
    return {};
  }

  void respond(const std::string& url, FakeHttpResponse response) {
    std::lock_guard lock(mutex_);
    responses_[url] = std::move(response);
  }
  // Runs between the response's start and its body (lets a test hold a download open).
  void before_body(std::function<void()> gate) {
    std::lock_guard lock(mutex_);
    before_body_ = std::move(gate);
  }
  [[nodiscard]] std::vector<framework::HttpRequest> requests() {
    std::lock_guard lock(mutex_);
    return requests_;
  }

 private:
  std::mutex mutex_;
  std::map<std::string, FakeHttpResponse> responses_;
  std::vector<framework::HttpRequest> requests_;
  std::function<void()> before_body_;
};

}  // namespace tavlo::testing
