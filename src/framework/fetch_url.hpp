#pragma once

// The URLs the HTTP fetch plugin will request, read strictly. A URL that two readers could take
// for different hosts (userinfo, backslashes, spaces, control or non-ASCII characters, percent
// signs in the host) is refused outright, so the host the scope check sees is the host the
// transport connects to: the transport is given the parts, never the text to parse again.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "framework/invocation.hpp"
#include "framework/result.hpp"

namespace tavlo::framework {

// "url not allowed on the configured scope: " + the URL as given.
inline constexpr std::string_view kFetchUrlNotAllowed = "url not allowed on the configured scope: ";
inline constexpr std::size_t kMaxFetchUrlBytes = 16 * 1024;

struct FetchUrl {
  std::string scheme;                 // "http" or "https", lower case
  std::string host;                   // lower case letters, digits, "." and "-"
  std::optional<std::uint16_t> port;  // absent for the scheme's default port
  std::string path;                   // starts with "/", dot segments removed
  std::optional<std::string> query;   // without the "?"; the fragment is never sent

  // The canonical text: scheme://host[:port]path[?query].
  [[nodiscard]] std::string text() const;
  bool operator==(const FetchUrl&) const = default;
};

// Fails (with a reason, not the scope text) when the text is not an http or https URL of the
// strict form above.
[[nodiscard]] Result<FetchUrl> parse_fetch_url(std::string_view text);

// The URL, when it is of the strict form and the scope admits its canonical text; otherwise
// the failure kFetchUrlNotAllowed + `text`.
[[nodiscard]] Result<FetchUrl> check_fetch_url(const CommandScope& scope, std::string_view text);

// Whether the scope admits an already parsed URL.
[[nodiscard]] bool fetch_scope_allows(const CommandScope& scope, const FetchUrl& url);

}  // namespace tavlo::framework
