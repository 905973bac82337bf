/*
 * Parses version texts and orders them. The parser cuts off build metadata, then the pre-release,
 * then reads three numbers; the comparison goes through the numbers first and looks at the
 * pre-release, identifier by identifier, only when they are equal.
 */
#include "framework/semantic_version.hpp"

#include <algorithm>
#include <charconv>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace tavlo::framework {
namespace {

// Splits at dots and keeps empty pieces: "rc.1" gives "rc" and "1", and an empty text gives one
// empty piece.
std::vector<std::string_view> identifiers(std::string_view text) {
  std::vector<std::string_view> parts;
  while (true) {
    const auto dot = text.find('.');
    parts.push_back(text.substr(0, dot));
    if (dot == std::string_view::npos) break;
    text.remove_prefix(dot + 1);
  }
  return parts;
}

// Nothing for an empty part, for one with a non-digit, or for a number beyond 64 bits; the caller
// then compares it as text.
std::optional<std::uint64_t> numeric(std::string_view part) {
  std::uint64_t value = 0;
  if (part.empty()) return std::nullopt;
  const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
  if (error != std::errc{} || end != part.data() + part.size()) return std::nullopt;
  return value;
}

std::strong_ordering compare_identifier(std::string_view left, std::string_view right) {
  const auto a = numeric(left);
  const auto b = numeric(right);
  // By value, so "9" sorts before "10"; as text it would come after.
  if (a && b) return *a <=> *b;
  // Numeric identifiers sort before alphanumeric ones.
  if (a) return std::strong_ordering::less;
  if (b) return std::strong_ordering::greater;
  return left.compare(right) <=> 0;
}

}  // namespace

Result<SemanticVersion> parse_semantic_version(std::string_view text) {
  const auto invalid = [&] {
    return fail("invalid semantic version \"" + std::string(text) + "\"");
  };
  // Cut first, so a dash in the metadata is not taken for a pre-release: "1.0.0+a-b" has none.
  std::string_view rest = text.substr(0, text.find('+'));
  SemanticVersion version;
  // Only the first dash separates: "1.0.0-rc-1" has the pre-release "rc-1".
  if (const auto dash = rest.find('-'); dash != std::string_view::npos) {
    version.pre_release = std::string(rest.substr(dash + 1));
    if (version.pre_release.empty()) return invalid();
    rest = rest.substr(0, dash);
  }
  std::uint64_t* parts[] = {&version.major, &version.minor, &version.patch};
  for (std::size_t i = 0; i < 3; ++i) {
    const auto dot = rest.find('.');
    if ((dot == std::string_view::npos) != (i == 2)) return invalid();
    const auto part = rest.substr(0, dot);
    // "0" passes, "01" does not.
    if (part.empty() || (part.size() > 1 && part.front() == '0')) return invalid();
    const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), *parts[i]);
    if (error != std::errc{} || end != part.data() + part.size()) return invalid();
    rest = dot == std::string_view::npos ? std::string_view{} : rest.substr(dot + 1);
  }
  return version;
}

std::strong_ordering compare_versions(const SemanticVersion& left, const SemanticVersion& right) {
  if (auto order = left.major <=> right.major; order != 0) return order;
  if (auto order = left.minor <=> right.minor; order != 0) return order;
  if (auto order = left.patch <=> right.patch; order != 0) return order;
  if (left.pre_release.empty() || right.pre_release.empty()) {
    // No pre-release part: the release itself, above all of its pre-releases.
    return left.pre_release.empty() <=> right.pre_release.empty();
  }
  const auto a = identifiers(left.pre_release);
  const auto b = identifiers(right.pre_release);
  const auto common = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < common; ++i) {
    if (auto order = compare_identifier(a[i], b[i]); order != 0) return order;
  }
  // All shared identifiers are equal, so the longer list is the later version: "rc" sorts before
  // "rc.1".
  return a.size() <=> b.size();
}

}  // namespace tavlo::framework
