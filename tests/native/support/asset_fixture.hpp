/*
 * Compresses the given files, places each at the slot its path hashes to, and gives out a
 * descriptor or source over the result. The script and style hashes are views into strings the
 * fixture owns, so it must outlive whatever it hands out and cannot be copied. Tests may then
 * damage a stream or a recorded size to exercise the reader's failure paths.
 */
#pragma once

// A small embedded asset table built at run time, the way the build generates the real one:
// brotli streams under a perfect-hash lookup.

#include <brotli/encode.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/assets.hpp"

namespace tavlo::testing {

struct FixtureFile {
  std::string path;
  std::string content;
};

struct FixturePage {
  std::string path;
  std::vector<std::string> scripts;
  std::vector<std::string> styles;
};

class AssetFixture {
 public:
  explicit AssetFixture(std::vector<FixtureFile> files, std::vector<std::string> script_hashes = {},
                        std::vector<FixturePage> pages = {})
      : files_(std::move(files)),
        script_hashes_(std::move(script_hashes)),
        pages_(std::move(pages)) {
    std::vector<std::string_view> paths;
    for (const auto& file : files_) paths.push_back(file.path);
    auto table = framework::build_perfect_hash(paths);
    // No table is taken to mean that two files share a path.
    if (!table) throw std::invalid_argument("duplicate fixture paths");
    key_ = table->key;
    displacements_ = table->displacements;
    streams_.resize(files_.size());
    records_.resize(files_.size());
    for (std::size_t i = 0; i < files_.size(); ++i) {
      // Records and streams are in slot order, not input order: if slots[0] is 2, the first file
      // lands at index 2 of both.
      const auto slot = table->slots[i];
      streams_[slot] = compress(files_[i].content);
      records_[slot] = {files_[i].path, streams_[slot], files_[i].content.size()};
    }
    for (const auto& hash : script_hashes_) script_views_.push_back(hash);
    // Reserved up front so that adding a page does not relocate the lists that earlier page views
    // were built from.
    page_views_.reserve(pages_.size());
    page_scripts_.reserve(pages_.size());
    page_styles_.reserve(pages_.size());
    for (const auto& page : pages_) {
      page_scripts_.emplace_back(page.scripts.begin(), page.scripts.end());
      page_styles_.emplace_back(page.styles.begin(), page.styles.end());
      page_views_.push_back({page.path, page_scripts_.back(), page_styles_.back()});
    }
  }
  AssetFixture(const AssetFixture&) = delete;
  AssetFixture& operator=(const AssetFixture&) = delete;

  [[nodiscard]] framework::AssetDescriptor descriptor() const {
    return {records_, {key_, displacements_}, script_views_, page_views_};
  }
  [[nodiscard]] framework::AssetSource source() const {
    return framework::AssetSource(descriptor());
  }

  // Damages the stored stream of `path` (same length), as a bad build would.
  void corrupt(std::string_view path) {
    // Record i and stream i belong together. An unknown path changes nothing.
    for (std::size_t i = 0; i < records_.size(); ++i) {
      if (records_[i].path != path) continue;
      // Flips every bit in place, so 0x00 becomes 0xff and the length stays; a second call would
      // restore the stream.
      for (auto& byte : streams_[i]) byte = static_cast<std::uint8_t>(~byte);
    }
  }
  // Records a wrong uncompressed size for `path`.
  void misstate_size(std::string_view path, std::size_t size) {
    for (auto& record : records_) {
      // The stream stays valid; only the recorded size disagrees with it.
      if (record.path == path) record.size = size;
    }
  }

  static std::vector<std::uint8_t> compress(std::string_view content) {
    std::size_t size = BrotliEncoderMaxCompressedSize(content.size());
    std::vector<std::uint8_t> out(size == 0 ? 16 : size);
    // Goes in as the buffer's capacity and comes back as the bytes written, to which the buffer is
    // then trimmed.
    size = out.size();
    if (!BrotliEncoderCompress(
            BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, content.size(),
            reinterpret_cast<const std::uint8_t*>(content.data()), &size, out.data())) {
      throw std::runtime_error("brotli compression failed");
    }
    out.resize(size);
    return out;
  }

 private:
  std::vector<FixtureFile> files_;
  std::vector<std::string> script_hashes_;
  std::vector<FixturePage> pages_;
  std::uint64_t key_ = 0;
  std::vector<framework::Displacement> displacements_;
  std::vector<std::vector<std::uint8_t>> streams_;
  std::vector<framework::AssetRecord> records_;
  std::vector<std::string_view> script_views_;
  std::vector<std::vector<std::string_view>> page_scripts_;
  std::vector<std::vector<std::string_view>> page_styles_;
  std::vector<framework::PageHashes> page_views_;
};

}  // namespace tavlo::testing
