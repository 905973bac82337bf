/*
 * Makes an Ed25519 key pair with a random key id and writes the key, and signatures made with it,
 * as minisign text. The signature functions end in file_of, which signs the data, signs that
 * signature together with the trusted comment, and lays out the four lines. The configuration
 * forms wrap a finished text in base64 once more, so its inner base64 is encoded twice.
 */
#pragma once

// Throw-away minisign key pairs for tests: the key and signature texts in the formats the updater
// reads, made with libsodium.

#include <sodium.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace tavlo::testing {

inline std::string base64(std::string_view bytes) {
  // The computed length includes the terminating NUL: 3 bytes give 4 characters and a length of 5.
  std::string text(sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(text.data(), text.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                    bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  // Drops that NUL, which would otherwise be part of the string; empty input ends as an empty
  // text.
  text.resize(text.find('\0'));
  return text;
}

enum class SignatureForm { Prehashed, Pure };

class MinisignKeyPair {
 public:
  MinisignKeyPair() {
    // A second key pair in the same process gets 1 here (already initialised), so only a negative
    // result is a failure.
    if (sodium_init() < 0) std::abort();
    crypto_sign_keypair(public_key_.data(), secret_key_.data());
    randombytes_buf(key_id_.data(), key_id_.size());
  }

  // Another key pair that claims this one's key id.
  [[nodiscard]] MinisignKeyPair impostor() const {
    // The new object has its own keys, so its signatures carry the expected key id yet do not
    // verify with this pair's public key.
    MinisignKeyPair other;
    other.key_id_ = key_id_;
    return other;
  }

  [[nodiscard]] std::string public_key_file() const {
    // The encoded blob is 2 algorithm bytes, 8 of key id and 32 of key: 42 bytes, or 56 base64
    // characters.
    return "untrusted comment: minisign public key\n" +
           base64(raw("Ed") + raw(key_id_) + raw(public_key_)) + "\n";
  }
  // The configuration's form: the key file in base64.
  [[nodiscard]] std::string public_key_config() const { return base64(public_key_file()); }

  [[nodiscard]] std::string signature_file(
      std::string_view data, SignatureForm form = SignatureForm::Prehashed,
      std::string_view trusted_comment = "timestamp:1700000000\tfile:tavlo.tar") const {
    // The pure form signs the data itself, the prehashed form its 64-byte BLAKE2b hash.
    if (form == SignatureForm::Pure) return file_of(form, data, trusted_comment);
    std::array<unsigned char, crypto_generichash_BYTES_MAX> digest{};
    crypto_generichash(digest.data(), digest.size(),
                       reinterpret_cast<const unsigned char*>(data.data()), data.size(), nullptr,
                       0);
    return file_of(form, raw(digest), trusted_comment);
  }
  // The prehashed signature of a message whose BLAKE2b-512 hash the caller made (one too large to
  // hold).
  [[nodiscard]] std::string prehashed_signature_file(
      const std::array<unsigned char, crypto_generichash_BYTES_MAX>& digest) const {
    return file_of(SignatureForm::Prehashed, raw(digest), "timestamp:1700000000\tfile:tavlo.tar");
  }
  // The release record's form: the signature file in base64.
  [[nodiscard]] std::string signature_config(std::string_view data) const {
    return base64(signature_file(data));
  }

 private:
  template <std::size_t N>
  static std::string raw(const std::array<unsigned char, N>& bytes) {
    // The explicit length keeps zero bytes, which are ordinary values in keys and signatures.
    return {reinterpret_cast<const char*>(bytes.data()), N};
  }
  static std::string raw(std::string_view text) { return std::string(text); }

  [[nodiscard]] std::string file_of(SignatureForm form, std::string_view signed_data,
                                    std::string_view trusted_comment) const {
    const auto signature = detached(signed_data);
    // Covers the 64 raw signature bytes followed by the comment, so a changed comment, or one
    // moved from another signature, no longer verifies.
    const auto global = detached(signature + std::string(trusted_comment));
    return "untrusted comment: signature from minisign secret key\n" +
           base64(raw(form == SignatureForm::Prehashed ? "ED" : "Ed") + raw(key_id_) + signature) +
           "\ntrusted comment: " + std::string(trusted_comment) + "\n" + base64(global) + "\n";
  }

  [[nodiscard]] std::string detached(std::string_view message) const {
    std::array<unsigned char, crypto_sign_BYTES> signature{};
    crypto_sign_detached(signature.data(), nullptr,
                         reinterpret_cast<const unsigned char*>(message.data()), message.size(),
                         secret_key_.data());
    return raw(signature);
  }

  std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> public_key_{};
  std::array<unsigned char, crypto_sign_SECRETKEYBYTES> secret_key_{};
  std::array<unsigned char, 8> key_id_{};
};

}  // namespace tavlo::testing
