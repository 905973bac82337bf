#pragma once

// Turns config/ (app.json, package-info.json, icons/32x32.png) into the C++ source of
// build_generated_context's configuration part.

#include <filesystem>
#include <string>

namespace tavlo::tools {

struct ConfigSource {
  std::string definitions;  // namespace-scope definitions (the icon pixels)
  std::string body;         // statements filling `context` inside build_generated_context
};

// Throws std::runtime_error with a readable message on a configuration the shell cannot use.
[[nodiscard]] ConfigSource emit_config(const std::filesystem::path& config_dir);

}  // namespace tavlo::tools
