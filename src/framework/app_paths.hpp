#pragma once

// Where the application keeps its files: the XDG data directory of its identifier.

#include <filesystem>
#include <string_view>

#include "framework/result.hpp"

namespace tavlo::framework {

// $XDG_DATA_HOME/<identifier>, or ~/.local/share/<identifier>.
[[nodiscard]] Result<std::filesystem::path> app_data_dir(std::string_view identifier);

// Writes through a temporary file in the same directory and renames it into place, so a crash
// never leaves a half-written file. Creates the directory when missing.
[[nodiscard]] Result<void> write_file_atomically(const std::filesystem::path& path,
                                                 std::string_view content);

[[nodiscard]] Result<std::string> read_file(const std::filesystem::path& path);

}  // namespace tavlo::framework
