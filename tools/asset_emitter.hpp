#pragma once

// Turns the web build (dist/) into the C++ source of the embedded asset table.

#include <filesystem>
#include <string>

namespace tavlo::tools {

struct AssetSourceText {
  std::string definitions;  // namespace-scope definitions
  std::string descriptor;   // an expression of type framework::AssetDescriptor
};

[[nodiscard]] AssetSourceText emit_assets(const std::filesystem::path& dist_dir);

}  // namespace tavlo::tools
