#pragma once

// The credential store on the Secret Service (libsecret): one item per credential in the default
// collection, so it persists across sessions, found again by its target attribute. The calls block
// (a locked collection brings up the keyring's unlock prompt) and are meant for the vault's worker
// thread; each ends early when its Cancellation is cancelled.

#include "lib/credential_store.hpp"

namespace tavlo::platform {

class SecretCredentialStore final : public CredentialStore {
 public:
  [[nodiscard]] Result<SecretBytes, CredentialError> read(std::string_view target_name,
                                                          Cancellation& cancellation) override;
  [[nodiscard]] Result<void, CredentialError> write(const CredentialAttributes& attributes,
                                                    std::span<const std::uint8_t> secret,
                                                    Cancellation& cancellation) override;
  [[nodiscard]] Result<void, CredentialError> remove(std::string_view target_name,
                                                     Cancellation& cancellation) override;
};

}  // namespace tavlo::platform
