#pragma once

// Semantic versions: the configuration's version, and the updater's comparison of releases (a
// pre-release sorts before its release).

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

#include "framework/result.hpp"

namespace tavlo::framework {

struct SemanticVersion {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::string pre_release;
  bool operator==(const SemanticVersion&) const = default;
};

// "MAJOR.MINOR.PATCH" with an optional "-PRE" part (build metadata after "+" is ignored).
[[nodiscard]] Result<SemanticVersion> parse_semantic_version(std::string_view text);

[[nodiscard]] std::strong_ordering compare_versions(const SemanticVersion& left,
                                                    const SemanticVersion& right);

}  // namespace tavlo::framework
