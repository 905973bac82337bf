#pragma once

// The embedded web client: the asset table the build generates from the web build. Every asset
// is held brotli-compressed and decompressed at each lookup; nothing is cached.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "framework/perfect_hash.hpp"
#include "framework/result.hpp"

namespace tavlo::framework {

struct AssetRecord {
  std::string_view path;                 // always begins with "/"
  std::span<const std::uint8_t> brotli;  // the content as a brotli stream
  std::size_t size = 0;                  // the content's uncompressed size
};

// The hashes of an HTML page's own inline scripts and styles ("'sha256-…'").
struct PageHashes {
  std::string_view path;
  std::span<const std::string_view> scripts;
  std::span<const std::string_view> styles;
};

struct AssetDescriptor {
  std::span<const AssetRecord> records;  // in the order the lookup table gives them
  PerfectHash lookup;
  // "'sha256-…'" of every script asset, in path order.
  std::span<const std::string_view> script_hashes;
  std::span<const PageHashes> page_hashes;
};

using Bytes = std::vector<std::uint8_t>;

class AssetSource {
 public:
  AssetSource() = default;
  explicit AssetSource(AssetDescriptor descriptor) : descriptor_(descriptor) {}

  // The record at exactly `key`, found by one hash of the key.
  [[nodiscard]] const AssetRecord* find(std::string_view key) const;
  // The decompressed bytes of the asset at exactly `key`, nothing if there is none, or a failure
  // when its stream does not decompress to its recorded size.
  [[nodiscard]] Result<std::optional<Bytes>> get(std::string_view key) const;

  [[nodiscard]] std::span<const std::string_view> script_hashes() const {
    return descriptor_.script_hashes;
  }
  // The hashes of the page at `path`, or nothing for a page without an entry.
  [[nodiscard]] const PageHashes* page_hashes(std::string_view path) const;
  [[nodiscard]] const AssetDescriptor& descriptor() const { return descriptor_; }

 private:
  AssetDescriptor descriptor_;
};

[[nodiscard]] Result<Bytes> decompress(const AssetRecord& record);

}  // namespace tavlo::framework
