#pragma once

// Minisign signatures: Ed25519 over the file ("Ed") or over its BLAKE2b-512 hash ("ED"), plus the
// global signature that binds the trusted comment to the file's signature.

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "framework/result.hpp"

namespace tavlo::framework {

inline constexpr std::size_t kMinisignKeyIdBytes = 8;
inline constexpr std::size_t kMinisignPublicKeyBytes = 32;
inline constexpr std::size_t kMinisignSignatureBytes = 64;

using MinisignKeyId = std::array<std::uint8_t, kMinisignKeyIdBytes>;

struct MinisignPublicKey {
  MinisignKeyId key_id{};
  std::array<std::uint8_t, kMinisignPublicKeyBytes> key{};
};

enum class MinisignAlgorithm { Pure, Prehashed };

struct MinisignSignature {
  MinisignAlgorithm algorithm = MinisignAlgorithm::Prehashed;
  MinisignKeyId key_id{};
  std::array<std::uint8_t, kMinisignSignatureBytes> signature{};
  std::string trusted_comment;
  std::array<std::uint8_t, kMinisignSignatureBytes> global_signature{};
};

// A public key given as the key file's text, as that text in base64 (the configuration's form),
// or as the bare base64 key line.
[[nodiscard]] Result<MinisignPublicKey> parse_minisign_public_key(std::string_view text);

// A signature given as the signature file's text or as that text in base64.
[[nodiscard]] Result<MinisignSignature> parse_minisign_signature(std::string_view text);

// The pure form signs the message itself, so checking it needs the whole message in memory: it is
// accepted only for messages up to this size. Anything larger must be signed prehashed.
inline constexpr std::size_t kMaxPureSignedBytes = 1024 * 1024;

// Checks a message fed piece by piece in bounded memory: the prehashed form keeps only the hash,
// the pure form at most kMaxPureSignedBytes.
class MinisignVerifier {
 public:
  // Refused when the signature was made with another key.
  [[nodiscard]] static Result<MinisignVerifier> create(const MinisignPublicKey& key,
                                                       const MinisignSignature& signature);
  MinisignVerifier(MinisignVerifier&&) noexcept;
  MinisignVerifier& operator=(MinisignVerifier&&) noexcept;
  ~MinisignVerifier();

  // Refused, and so is finish(), once a message signed in the pure form grows past
  // kMaxPureSignedBytes: the caller can stop reading there.
  [[nodiscard]] Result<void> update(std::span<const std::uint8_t> bytes);
  // Whether the signature and the trusted comment's global signature both hold.
  [[nodiscard]] Result<void> finish();

 private:
  struct State;
  explicit MinisignVerifier(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

[[nodiscard]] Result<void> verify_minisign(const MinisignPublicKey& key,
                                           const MinisignSignature& signature,
                                           std::span<const std::uint8_t> message);

}  // namespace tavlo::framework
