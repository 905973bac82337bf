#pragma once

// The session vault: the web client's session text kept as one generic credential, named after
// the application identifier, its secret stored as UTF-16LE. The names, limits and texts here
// bind every back-end, so a stored session is found again after an update.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "framework/result.hpp"
#include "lib/credential_store.hpp"

namespace tavlo {

inline constexpr std::string_view kSessionUser = "primary-session";
// Identifies the vault as the writer of the credential (its comment).
inline constexpr std::string_view kVaultComment = "Tavlo session vault 1";

inline constexpr std::size_t kUserNameLimit = 513;
inline constexpr std::size_t kTargetNameLimit = 32767;
inline constexpr std::size_t kTargetAliasLimit = 256;
inline constexpr std::size_t kCommentLimit = 256;
inline constexpr std::size_t kSecretUtf16ByteLimit = 2560;

inline constexpr std::string_view kUserAttribute = "user";
inline constexpr std::string_view kTargetAttribute = "target";
inline constexpr std::string_view kTargetAliasAttribute = "target alias";
inline constexpr std::string_view kCommentAttribute = "comment";
inline constexpr std::string_view kSecretAttribute = "password encoded as UTF-16";
inline constexpr std::string_view kEmptyReason = "cannot be empty";

// How the texts of the failures a caller must tell apart begin: the store is locked, missing or
// did not answer (the stored entry is untouched, a retry may succeed), the store refused the call,
// and a stored entry that is not text (corrupt).
inline constexpr std::string_view kNoStorageAccessPrefix =
    "Couldn't access platform secure storage: ";
inline constexpr std::string_view kPlatformFailurePrefix = "Platform secure storage failure: ";
inline constexpr std::string_view kBadEncodingText = "Data is not UTF-8 encoded";

// The text that reaches the page for a failure of the credential store.
[[nodiscard]] std::string display_text(const CredentialError& error);

// "primary-session" + "." + identifier
[[nodiscard]] std::string session_target_name(std::string_view identifier);

// UTF-8 text as UTF-16LE without a terminator; kBadEncoding when the text is not valid UTF-8.
[[nodiscard]] Result<SecretBytes, CredentialError> encode_utf16le(std::string_view text);
// The number of UTF-16 code units of UTF-8 text; nullopt when the text is not valid UTF-8.
[[nodiscard]] std::optional<std::size_t> utf16_length(std::string_view text);
// UTF-16LE back to UTF-8; kBadEncoding for an odd byte count or an unpaired surrogate.
[[nodiscard]] Result<std::string, CredentialError> decode_utf16le(
    std::span<const std::uint8_t> bytes);

enum class Removal { kDeleted, kNothingStored };

// The handle of the vault's one entry. It holds no secret and is made afresh for every command.
// Each operation may block until the store answers; `cancellation` lets another thread end it.
class SessionEntry {
 public:
  // The stored session text; nullopt when nothing is stored.
  [[nodiscard]] Result<std::optional<std::string>> read(Cancellation& cancellation) const;
  // Creates or replaces the entry; a text over the limit stores nothing.
  [[nodiscard]] Result<void> write(std::string_view session, Cancellation& cancellation) const;
  [[nodiscard]] Result<Removal> remove(Cancellation& cancellation) const;

  // The same, with no way to cancel.
  [[nodiscard]] Result<std::optional<std::string>> read() const {
    Cancellation never;
    return read(never);
  }
  [[nodiscard]] Result<void> write(std::string_view session) const {
    Cancellation never;
    return write(session, never);
  }
  [[nodiscard]] Result<Removal> remove() const {
    Cancellation never;
    return remove(never);
  }

  [[nodiscard]] const CredentialAttributes& attributes() const { return attributes_; }

 private:
  friend Result<SessionEntry> session_entry(CredentialStore& store, std::string_view identifier);
  SessionEntry(CredentialStore& store, CredentialAttributes attributes)
      : store_(&store), attributes_(std::move(attributes)) {}

  CredentialStore* store_;
  CredentialAttributes attributes_;
};

// Builds the entry for the application `identifier`, checking every attribute limit that does
// not depend on the secret.
[[nodiscard]] Result<SessionEntry> session_entry(CredentialStore& store,
                                                 std::string_view identifier);

}  // namespace tavlo
