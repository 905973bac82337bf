/*
 * Reads http and https URLs into separate parts, refusing anything outside a narrow form, and
 * checks them against a command scope. Parsing lowers scheme and host, drops a default port and
 * the fragment, and resolves dot segments; text() then rebuilds one canonical spelling from those
 * parts. The scope check matches that spelling, not the caller's text, so equivalent spellings get
 * the same verdict.
 */
#include "framework/fetch_url.hpp"

#include <algorithm>
#include <charconv>
#include <vector>

#include "framework/ascii.hpp"
#include "framework/url_pattern.hpp"

namespace tavlo::framework {
namespace {

constexpr std::string_view kSchemeSeparator = "://";
constexpr std::size_t kMaxHostBytes = 253;

std::string lowered(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), ascii_lower);
  return out;
}

bool host_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-';
}

std::uint16_t default_port(std::string_view scheme) {
  return scheme == "https" ? 443 : 80;
}

// RFC 3986's removal of "." and ".." segments, for a path that starts with "/".
std::string without_dot_segments(std::string_view path) {
  // Views into path, which must outlive the loop. For "/a/b/../c" the list goes a, b, then a, then
  // a, c, giving "/a/c"; empty segments are kept, so "/a//b" stays as it is.
  std::vector<std::string_view> kept;
  auto rest = path.substr(1);
  while (true) {
    const auto slash = rest.find('/');
    const auto segment = rest.substr(0, slash);
    const bool last = slash == std::string_view::npos;
    if (segment == "." || segment == "..") {
      // With nothing left to drop, ".." is ignored, so a path cannot climb above its root.
      if (segment == ".." && !kept.empty()) kept.pop_back();
      // A trailing dot segment still names a directory.
      if (last) kept.emplace_back();
    } else {
      kept.push_back(segment);
    }
    if (last) break;
    rest.remove_prefix(slash + 1);
  }
  std::string out;
  for (const auto segment : kept) {
    out += '/';
    out += segment;
  }
  return out.empty() ? "/" : out;
}

}  // namespace

std::string FetchUrl::text() const {
  std::string out = scheme + "://" + host;
  if (port) out += ":" + std::to_string(*port);
  out += path;
  if (query) out += "?" + *query;
  return out;
}

Result<FetchUrl> parse_fetch_url(std::string_view text) {
  if (text.empty()) return fail("the url is empty");
  if (text.size() > kMaxFetchUrlBytes) {
    return fail("the url is longer than " + std::to_string(kMaxFetchUrlBytes) + " bytes");
  }
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= 0x20 || byte >= 0x7f) {
      return fail("the url contains a space, a control character or a non-ASCII character");
    }
    // Some readers take a backslash for a path separator, others for part of the user name.
    if (c == '\\') return fail("the url contains a backslash");
  }

  // When the first "://" stands further on, say in a query, the scheme check fails, since
  // everything before it counts as the scheme.
  const auto separator = text.find(kSchemeSeparator);
  if (separator == std::string_view::npos) return fail("the url is not an absolute http(s) url");
  FetchUrl url;
  url.scheme = lowered(text.substr(0, separator));
  if (url.scheme != "https" && url.scheme != "http") {
    return fail("the url's scheme is neither http nor https");
  }

  auto rest = text.substr(separator + kSchemeSeparator.size());
  // Clamped because find_first_of gives npos for a bare host, and remove_prefix must not pass the
  // end.
  const auto authority_end = std::min(rest.find_first_of("/?#"), rest.size());
  const auto authority = rest.substr(0, authority_end);
  rest.remove_prefix(authority_end);
  if (authority.find('@') != std::string_view::npos) {
    return fail("the url carries user information");
  }

  auto host = authority;
  if (const auto colon = authority.rfind(':'); colon != std::string_view::npos) {
    host = authority.substr(0, colon);
    const auto digits = authority.substr(colon + 1);
    unsigned value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (digits.empty() || digits.size() > 5 || error != std::errc{} ||
        end != digits.data() + digits.size() || value == 0 || value > 65535) {
      return fail("the url's port is not a number from 1 to 65535");
    }
    if (value != default_port(url.scheme)) url.port = static_cast<std::uint16_t>(value);
  }
  url.host = lowered(host);
  if (url.host.empty() || url.host.size() > kMaxHostBytes ||
      !std::all_of(url.host.begin(), url.host.end(), host_char)) {
    return fail("the url's host is not a plain ASCII host name");
  }

  // The fragment goes first, as it may hold a "?": "/a#b?c" has path "/a" and no query.
  rest = rest.substr(0, rest.find('#'));
  if (const auto question = rest.find('?'); question != std::string_view::npos) {
    // An empty query differs from none: "/a?" keeps its "?" in text().
    url.query = std::string(rest.substr(question + 1));
    rest = rest.substr(0, question);
  }
  url.path = without_dot_segments(rest.empty() ? std::string_view("/") : rest);
  return url;
}

bool fetch_scope_allows(const CommandScope& scope, const FetchUrl& url) {
  return scope_allows(scope, url.text());
}

Result<FetchUrl> check_fetch_url(const CommandScope& scope, std::string_view text) {
  auto url = parse_fetch_url(text);
  // A parse failure's own reason is dropped here; both refusals read alike and quote the text as
  // given.
  if (!url || !fetch_scope_allows(scope, *url)) {
    return fail(std::string(kFetchUrlNotAllowed) + std::string(text));
  }
  return url;
}

}  // namespace tavlo::framework
