#pragma once

// The HTTP fetch's cookie jar on disk: kFetchCookieFile, read once at start and written whenever
// the transport's jar may have changed (http_fetch.hpp).

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "framework/fetch_transport.hpp"

namespace tavlo::framework {

class FetchCookieJar {
 public:
  explicit FetchCookieJar(std::shared_ptr<FetchTransport> transport)
      : transport_(std::move(transport)) {}

  // A missing, unreadable or foreign file leaves the jar empty; the next save replaces it.
  void open(std::filesystem::path file);
  // Failures are not the page's concern: the fetch that set the cookie succeeded, and the next
  // save tries again.
  void save();

 private:
  std::shared_ptr<FetchTransport> transport_;
  std::mutex mutex_;
  std::optional<std::filesystem::path> file_;
  std::string saved_;
};

}  // namespace tavlo::framework
