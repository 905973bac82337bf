#include "framework/url_pattern.hpp"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <utility>

#include "framework/ascii.hpp"
#include "framework/utf8.hpp"

namespace tavlo::framework {
namespace {

constexpr std::string_view kUrlKey = "url";

// Characters a URL never carries as they are (a real one percent-encodes them), as sorted,
// inclusive ranges: what Unicode draws as nothing or as blank space (default-ignorable code
// points, white space), controls and formatting characters. A handler may split a URL at them,
// and a user reads another URL in one that holds them.
struct CodePointRange {
  char32_t first;
  char32_t last;
};
constexpr CodePointRange kUnsafeInUrl[] = {
#include "framework/invisible_ranges.inc"
};

bool unsafe_in_url(char32_t c) {
  const auto* after = std::upper_bound(
      std::begin(kUnsafeInUrl), std::end(kUnsafeInUrl), c,
      [](char32_t code, const CodePointRange& range) { return code < range.first; });
  return after != std::begin(kUnsafeInUrl) && c <= std::prev(after)->last;
}

bool scheme_char(char c, bool first) {
  const auto u = static_cast<unsigned char>(c);
  if (std::isalpha(u) != 0) return true;
  return !first && (std::isdigit(u) != 0 || c == '+' || c == '-' || c == '.');
}

bool entry_matches(const Json& entry, std::string_view url) {
  if (!entry.is_object()) return false;
  const auto found = entry.find(kUrlKey);
  if (found == entry.end() || !found->is_string()) return false;
  return url_matches(found->get_ref<const std::string&>(), url);
}

struct UrlParts {
  std::string scheme;  // lower case; empty when the text has none
  bool hierarchical = false;
  std::string authority;  // lower case; hierarchical URLs only
  std::string rest;       // what follows the authority (or the scheme), as given
};

UrlParts split_url(std::string_view url) {
  UrlParts parts;
  std::size_t colon = 0;
  while (colon < url.size() && scheme_char(url[colon], colon == 0)) ++colon;
  if (colon == 0 || colon >= url.size() || url[colon] != ':') {
    parts.rest = std::string(url);
    return parts;
  }
  parts.scheme.resize(colon);
  std::transform(url.begin(), url.begin() + static_cast<std::ptrdiff_t>(colon),
                 parts.scheme.begin(), ascii_lower);
  auto after = url.substr(colon + 1);
  if (!after.starts_with("//")) {
    parts.rest = std::string(after);
    return parts;
  }
  parts.hierarchical = true;
  after.remove_prefix(2);
  // A backslash ends the authority too: browsers read it as a path separator.
  const auto end = std::min(after.find_first_of("/?#\\"), after.size());
  parts.authority.resize(end);
  std::transform(after.begin(), after.begin() + static_cast<std::ptrdiff_t>(end),
                 parts.authority.begin(), ascii_lower);
  parts.rest = std::string(after.substr(end));
  return parts;
}

// The URL as an opaque pattern sees it: the scheme in lower case, the rest as given.
std::string url_for_matching(std::string_view url) {
  const auto parts = split_url(url);
  return parts.scheme.empty()
             ? std::string(url)
             : parts.scheme + ":" + (parts.hierarchical ? "//" : "") + parts.authority + parts.rest;
}

}  // namespace

bool glob_match(std::string_view pattern, std::string_view text) {
  // Greedy matching with one back-tracking point: the last star seen.
  std::size_t p = 0;
  std::size_t t = 0;
  std::size_t star = std::string_view::npos;
  std::size_t resume = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = t;
    } else if (p < pattern.size() && pattern[p] == text[t]) {
      ++p;
      ++t;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      t = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

bool has_unsafe_character(std::string_view url) {
  for (std::size_t at = 0; at < url.size();) {
    const auto decoded = decode_utf8(url.substr(at));
    if (!decoded.code_point || unsafe_in_url(*decoded.code_point)) return true;
    at += decoded.length;
  }
  return false;
}

bool url_matches(std::string_view pattern, std::string_view url) {
  if (has_unsafe_character(url)) return false;
  const auto wanted = split_url(pattern);
  const auto given = split_url(url);
  if (!wanted.hierarchical) return glob_match(url_for_matching(pattern), url_for_matching(url));
  // Host patterns are matched against the authority alone, so a star there never reaches into
  // the path; a pattern without a path admits every path.
  return given.hierarchical && glob_match(wanted.scheme, given.scheme) &&
         glob_match(wanted.authority, given.authority) &&
         (wanted.rest.empty() || glob_match(wanted.rest, given.rest));
}

bool scope_allows(const CommandScope& scope, std::string_view url) {
  const auto matches = [url](const Json& entry) { return entry_matches(entry, url); };
  return std::any_of(scope.allow.begin(), scope.allow.end(), matches) &&
         std::none_of(scope.deny.begin(), scope.deny.end(), matches);
}

}  // namespace tavlo::framework
