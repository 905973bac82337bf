#include "lib/credential_store.hpp"

#include <sodium.h>

namespace tavlo {

void SecretBytes::wipe() {
  // The whole capacity: bytes past size() may still hold an earlier secret. Growing within the
  // capacity never reallocates.
  bytes_.resize(bytes_.capacity());
  if (!bytes_.empty()) sodium_memzero(bytes_.data(), bytes_.size());
  bytes_.clear();
}

}  // namespace tavlo
