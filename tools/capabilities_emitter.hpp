#pragma once

// Turns the capability declarations (config/capabilities/*.json) into the C++ source of the
// resolved grant set: for every command key, one entry per capability that grants it, with its
// window labels and the identifier of its scope.

#include <filesystem>
#include <string>

namespace tavlo::tools {

struct CapabilitySourceText {
  std::string definitions;  // namespace-scope definitions
  std::string expression;   // an expression of type framework::CapabilitySet
};

// Throws std::runtime_error with a readable message on a declaration the shell cannot use.
[[nodiscard]] CapabilitySourceText emit_capabilities(const std::filesystem::path& capabilities_dir);

}  // namespace tavlo::tools
