// Reading a response head out of the header lines libcurl hands over.
#include <algorithm>
#include <cctype>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

#include "platform/linux/curl_fetch_transfer.hpp"

namespace tavlo::platform {
namespace {

using framework::FetchHeaders;
using framework::FetchResponseHead;
using Transfer = CurlFetchTransport::Transfer;

// A redirect's Location resolved against the request's URL, as a browser would follow it.
std::string resolve_location(CURLU* base, const FetchHeaders& headers) {
  // With several Location headers the last one wins.
  const std::string* location = nullptr;
  for (const auto& [name, value] : headers) {
    if (same_header_name(name, "location")) location = &value;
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

}  // namespace

// Returns a view into `text`, valid only as long as the text itself. Line ends are removed at the
// back only.
std::string_view trimmed_header_text(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' ||
                           text.back() == '\n')) {
    text.remove_suffix(1);
  }
  return text;
}

// Only `name` is folded, so `lower_name` must already be lower case. The size check keeps
// std::equal from reading past its end.
bool same_header_name(std::string_view name, std::string_view lower_name) {
  return name.size() == lower_name.size() &&
         std::equal(name.begin(), name.end(), lower_name.begin(), [](char a, char b) {
           return std::tolower(static_cast<unsigned char>(a)) == b;
         });
}

// libcurl's header callback, called once for each complete header line. Lines gather in the
// transfer until the blank line that ends the head, which is then published for deliver().
// Returning fewer bytes than were given makes curl abort.
std::size_t on_fetch_header(char* data, std::size_t size, std::size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  const auto bytes = size * count;
  // Trailers after a chunked body are not part of the head.
  if (transfer.head_complete) return bytes;
  transfer.header_bytes += bytes;
  // The count is not reset by a new status line, so informational heads use up the same allowance.
  if (transfer.header_bytes > kMaxFetchResponseHeaderBytes) {
    transfer.failure = "the response headers are larger than " +
                       std::to_string(kMaxFetchResponseHeaderBytes) + " bytes";
    return 0;
  }
  const auto line = trimmed_header_text(std::string_view(data, bytes));
  if (line.starts_with("HTTP/")) {
    // A new head: after an informational answer, or the first one.
    transfer.headers.clear();
    const auto code = line.find(' ');
    // In "HTTP/1.1 404 Not Found" the spaces are at 8 and 12, which leaves "Not Found". "HTTP/2
    // 200" has no second space, so its text is empty.
    const auto reason = code == std::string_view::npos ? code : line.find(' ', code + 1);
    transfer.status_text = reason == std::string_view::npos
                               ? std::string()
                               : std::string(trimmed_header_text(line.substr(reason)));
    return bytes;
  }
  if (!line.empty()) {
    // Looks at the raw data, since trimming has already removed the leading blank that marks a
    // folded line.
    const char first = data[0];
    if ((first == ' ' || first == '\t') && !transfer.headers.empty()) {
      // An obsolete folded line continues the previous value.
      transfer.headers.back().second.append(" ").append(line);
    } else if (const auto colon = line.find(':'); colon != std::string_view::npos) {
      transfer.headers.emplace_back(std::string(line.substr(0, colon)),
                                    std::string(trimmed_header_text(line.substr(colon + 1))));
    }
    return bytes;
  }
  long status = 0;
  curl_easy_getinfo(transfer.easy, CURLINFO_RESPONSE_CODE, &status);
  // The blank line ended an informational head such as 100; the final one is still to come.
  if (status >= 100 && status < 200) return bytes;
  FetchResponseHead head;
  head.status = status;
  head.status_text = std::move(transfer.status_text);
  head.headers = std::move(transfer.headers);
  curl_off_t length = -1;
  // curl reports -1 when the length is unknown, and content_length then stays unset.
  if (curl_easy_getinfo(transfer.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK &&
      length >= 0) {
    head.content_length = static_cast<std::uint64_t>(length);
  }
  if (status >= 300 && status < 400) {
    head.redirect_url = resolve_location(transfer.request_url, head.headers);
  }
  transfer.head_complete = true;
  // deliver() reads the head under this mutex, so it is stored whole under it too.
  std::lock_guard lock(transfer.mutex);
  transfer.head = std::move(head);
  return bytes;
}

}  // namespace tavlo::platform
