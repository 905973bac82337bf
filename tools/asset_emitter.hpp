#pragma once

// Turns the web build (dist/) into the C++ source of the embedded asset table: every file as a
// brotli stream, the perfect-hash lookup over the paths, the script hashes of the
// content-security policy and the hashes of each page's inline scripts and styles.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tavlo::tools {

struct AssetSourceText {
  std::string definitions;  // namespace-scope definitions
  std::string descriptor;   // an expression of type framework::AssetDescriptor
};

// Throws std::runtime_error with a readable message when the web build cannot be embedded.
[[nodiscard]] AssetSourceText emit_assets(const std::filesystem::path& dist_dir);

// "'sha256-" + the standard base64 of the SHA-256 of `bytes` + "'".
[[nodiscard]] std::string policy_hash(std::string_view bytes);

struct InlineSources {
  std::vector<std::string> scripts;  // contents of <script> elements without a src
  std::vector<std::string> styles;   // contents of <style> elements
};

[[nodiscard]] InlineSources inline_sources(std::string_view html);

}  // namespace tavlo::tools
