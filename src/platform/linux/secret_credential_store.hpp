#pragma once

// The credential store on the Secret Service (libsecret): one item per credential in the default
// collection, so it persists across sessions, found again by its target attribute.

#include "lib/credential_store.hpp"

namespace tavlo::platform {

class SecretCredentialStore final : public CredentialStore {
 public:
  [[nodiscard]] StoreResult<SecretBytes> read(std::string_view target_name) override;
  [[nodiscard]] StoreResult<Done> write(const CredentialAttributes& attributes,
                                        std::span<const std::uint8_t> secret) override;
  [[nodiscard]] StoreResult<Done> remove(std::string_view target_name) override;
};

}  // namespace tavlo::platform
