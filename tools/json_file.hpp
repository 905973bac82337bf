#pragma once

// Reading the configuration's JSON files at build time; keys keep their written order.

#include <filesystem>
#include <nlohmann/json.hpp>

namespace tavlo::tools {

using Json = nlohmann::ordered_json;

// Throws std::runtime_error naming the file when it cannot be read or parsed.
[[nodiscard]] Json read_json(const std::filesystem::path& path);

}  // namespace tavlo::tools
