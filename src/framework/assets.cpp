/*
 * Looks assets up in the generated table and unpacks them on demand; each decompression yields a
 * fresh buffer owned by the caller.
 */
#include "framework/assets.hpp"

#include <brotli/decode.h>

#include <string>

namespace tavlo::framework {

const AssetRecord* AssetSource::find(std::string_view key) const {
  const auto slot = perfect_hash_slot(descriptor_.lookup, key, descriptor_.records.size());
  if (!slot) return nullptr;
  const auto& record = descriptor_.records[*slot];
  // The hash may yield a slot for a key outside the table, so the path comparison is what rejects
  // it.
  return record.path == key ? &record : nullptr;
}

Result<std::optional<Bytes>> AssetSource::get(std::string_view key) const {
  const auto* record = find(key);
  if (record == nullptr) return std::optional<Bytes>{};
  return std::optional<Bytes>(TRY(decompress(*record)));
}

const PageHashes* AssetSource::page_hashes(std::string_view path) const {
  for (const auto& page : descriptor_.page_hashes) {
    if (page.path == path) return &page;
  }
  return nullptr;
}

Result<Bytes> decompress(const AssetRecord& record) {
  // The recorded size fixes the buffer, so a longer stream fails in the decoder and a shorter one
  // fails the length check.
  Bytes bytes(record.size);
  std::size_t decoded = bytes.size();
  const auto status =
      BrotliDecoderDecompress(record.brotli.size(), record.brotli.data(), &decoded, bytes.data());
  if (status != BROTLI_DECODER_RESULT_SUCCESS || decoded != record.size) {
    return fail("failed to decompress asset " + std::string(record.path));
  }
  return bytes;
}

}  // namespace tavlo::framework
