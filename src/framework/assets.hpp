#pragma once

// The embedded web client: the asset table the build generates from the web build.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace tavlo::framework {

struct AssetRecord {
  std::string_view path;  // always begins with "/"
  std::span<const std::uint8_t> content;
};

struct AssetDescriptor {
  std::span<const AssetRecord> records;
  // "'sha256-…'" of every script asset, in path order.
  std::span<const std::string_view> script_hashes;
};

class AssetSource {
 public:
  AssetSource() = default;
  explicit AssetSource(AssetDescriptor descriptor) : descriptor_(descriptor) {}

  // The bytes of the asset at exactly `key`, or nothing.
  [[nodiscard]] std::optional<std::vector<std::uint8_t>> get(std::string_view key) const;
  [[nodiscard]] const AssetDescriptor& descriptor() const { return descriptor_; }

 private:
  AssetDescriptor descriptor_;
};

}  // namespace tavlo::framework
