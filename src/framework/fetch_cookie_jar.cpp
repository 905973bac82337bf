/*
 * Loads the cookie file into the transport and writes the transport's cookies back, both under one
 * mutex. `saved_` holds the text last imported or written, so an unchanged jar causes no write.
 */
#include "framework/fetch_cookie_jar.hpp"

#include <string_view>
#include <system_error>
#include <utility>

#include "framework/app_paths.hpp"
#include "framework/http_fetch.hpp"

namespace tavlo::framework {
namespace {

constexpr std::string_view kCookieFileHeader = "# Netscape HTTP Cookie File\n";

}  // namespace

void FetchCookieJar::open(std::filesystem::path file) {
  std::lock_guard lock(mutex_);
  // Set before any check, so a file that is missing or refused can still be written by save.
  file_ = std::move(file);
  std::error_code error;
  const auto size = std::filesystem::file_size(*file_, error);
  if (error || size > kMaxFetchCookieFileBytes) return;
  auto text = read_file(*file_);
  if (!text) return;
  if (transport_->import_cookies(*text)) saved_ = std::move(*text);
}

void FetchCookieJar::save() {
  std::lock_guard lock(mutex_);
  if (!file_) return;
  auto lines = transport_->export_cookies();
  if (!lines) return;
  auto text = std::string(kCookieFileHeader) + *lines;
  if (text == saved_) return;
  if (write_file_atomically(*file_, text)) saved_ = std::move(text);
}

}  // namespace tavlo::framework
