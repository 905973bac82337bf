/*
 * Wraps libsodium's base64 routines in standard containers.
 */
#include "framework/base64.hpp"

#include <sodium.h>

namespace tavlo::framework {

std::string encode_base64(std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return {};
  // The length macro counts the terminating NUL: 3 bytes need 5 characters, of which 4 remain.
  std::string text(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(text.data(), text.size(), bytes.data(), bytes.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  text.resize(text.size() - 1);  // the terminating NUL
  return text;
}

std::optional<std::vector<std::uint8_t>> decode_base64(std::string_view text) {
  // An upper bound: 4 characters reserve 6 bytes, though at most 3 are written.
  std::vector<std::uint8_t> bytes(text.size() / 4 * 3 + 3);
  std::size_t length = 0;
  const char* end = nullptr;
  // Given an end pointer, libsodium can stop at a foreign character and still report success, so
  // the end is compared too.
  if (sodium_base642bin(bytes.data(), bytes.size(), text.data(), text.size(), nullptr, &length,
                        &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size()) {
    return std::nullopt;
  }
  bytes.resize(length);
  return bytes;
}

}  // namespace tavlo::framework
