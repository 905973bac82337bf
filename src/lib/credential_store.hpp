#pragma once

// The port to the platform's credential store: generic credentials found by their target name,
// their secret an opaque byte blob. Back-ends map their own results onto CredentialError kinds;
// the vault's rules (names, limits, encoding, texts) are not theirs to enforce.

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/result.hpp"

namespace tavlo {

enum class CredentialErrorKind {
  kNoEntry,          // nothing stored under the target name
  kNoStorageAccess,  // the store cannot be reached, is locked or did not answer in time
  kPlatformFailure,  // the store refused the request
  kBadEncoding,      // the stored secret is not valid text
  kTooLong,          // an attribute exceeds its limit
  kInvalid,          // an attribute is unacceptable
};

struct CredentialError {
  CredentialErrorKind kind = CredentialErrorKind::kPlatformFailure;
  // The platform's detail (kNoStorageAccess, kPlatformFailure) or the attribute's name
  // (kTooLong, kInvalid).
  std::string detail;
  // kTooLong: the attribute's limit. kInvalid: why it is unacceptable.
  std::size_t limit = 0;
  std::string reason;

  [[nodiscard]] static CredentialError no_entry() { return make(CredentialErrorKind::kNoEntry); }
  [[nodiscard]] static CredentialError no_storage_access(std::string detail) {
    return make(CredentialErrorKind::kNoStorageAccess, std::move(detail));
  }
  [[nodiscard]] static CredentialError platform_failure(std::string detail) {
    return make(CredentialErrorKind::kPlatformFailure, std::move(detail));
  }
  [[nodiscard]] static CredentialError bad_encoding() {
    return make(CredentialErrorKind::kBadEncoding);
  }
  [[nodiscard]] static CredentialError too_long(std::string attribute, std::size_t limit) {
    return make(CredentialErrorKind::kTooLong, std::move(attribute), limit);
  }
  [[nodiscard]] static CredentialError invalid(std::string attribute, std::string reason) {
    return make(CredentialErrorKind::kInvalid, std::move(attribute), 0, std::move(reason));
  }

 private:
  static CredentialError make(CredentialErrorKind kind, std::string detail = {},
                              std::size_t limit = 0, std::string reason = {}) {
    CredentialError error;
    error.kind = kind;
    error.detail = std::move(detail);
    error.limit = limit;
    error.reason = std::move(reason);
    return error;
  }
};

// Bytes of a secret, overwritten with zeros when released so no copy lingers in freed memory.
class SecretBytes {
 public:
  SecretBytes() = default;
  explicit SecretBytes(std::span<const std::uint8_t> bytes) : bytes_(bytes.begin(), bytes.end()) {}
  SecretBytes(const SecretBytes&) = delete;
  SecretBytes& operator=(const SecretBytes&) = delete;
  SecretBytes(SecretBytes&& other) noexcept : bytes_(std::move(other.bytes_)) {}
  SecretBytes& operator=(SecretBytes&& other) noexcept {
    if (this != &other) {
      wipe();
      bytes_ = std::move(other.bytes_);
    }
    return *this;
  }
  ~SecretBytes() { wipe(); }

  // Reserves up front so appending never reallocates (a reallocation would leave a copy behind).
  void reserve(std::size_t size) { bytes_.reserve(size); }
  void push_back(std::uint8_t byte) {
    assert(bytes_.size() < bytes_.capacity());
    bytes_.push_back(byte);
  }
  [[nodiscard]] std::size_t size() const { return bytes_.size(); }
  [[nodiscard]] std::span<const std::uint8_t> bytes() const { return bytes_; }
  [[nodiscard]] SecretBytes copy() const { return SecretBytes(bytes()); }

  // Zeros every byte the buffer owns, in a way the optimiser cannot drop.
  void wipe();

 private:
  std::vector<std::uint8_t> bytes_;
};

// What the vault hands to the store with every write.
struct CredentialAttributes {
  std::string target_name;
  std::string user_name;
  // The service the credential belongs to (the application identifier).
  std::string service;
  std::string target_alias;
  std::string comment;
};

// Lets another thread abandon a store call that may block (a keyring waiting at its unlock
// prompt, a service that never answers). While its call runs the back-end says how to interrupt
// it; cancel() does so, and a call that starts after cancel() is interrupted at once. An
// interrupted call fails with kNoStorageAccess.
class Cancellation {
 public:
  Cancellation() = default;
  Cancellation(const Cancellation&) = delete;
  Cancellation& operator=(const Cancellation&) = delete;

  // Thread-safe; only the first call has an effect.
  void cancel();
  [[nodiscard]] bool cancelled() const;
  // How to interrupt the call now running (empty once it ended); runs at once when already
  // cancelled. Never runs after it was replaced, so the back-end may free what it used.
  void set_interrupt(std::function<void()> interrupt);

 private:
  mutable std::mutex mutex_;
  bool cancelled_ = false;
  std::function<void()> interrupt_;
};

// Each call may block until the store answers; `cancellation` is how another thread ends it.
class CredentialStore {
 public:
  virtual ~CredentialStore() = default;

  // The stored secret of the credential named `target_name`; kNoEntry when there is none.
  [[nodiscard]] virtual Result<SecretBytes, CredentialError> read(std::string_view target_name,
                                                                  Cancellation& cancellation) = 0;
  // Creates the credential or replaces the one with the same target name.
  [[nodiscard]] virtual Result<void, CredentialError> write(const CredentialAttributes& attributes,
                                                            std::span<const std::uint8_t> secret,
                                                            Cancellation& cancellation) = 0;
  // Deletes the credential; kNoEntry when there was none.
  [[nodiscard]] virtual Result<void, CredentialError> remove(std::string_view target_name,
                                                             Cancellation& cancellation) = 0;
};

}  // namespace tavlo
