// Minisign verification: both signature forms, the trusted comment, and every way a signature or
// key can be wrong.

#include "framework/minisign.hpp"

#include <gtest/gtest.h>

#include <span>
#include <string>

#include "framework/context.hpp"
#include "support/minisign_key_pair.hpp"

namespace tavlo {
namespace {

using framework::parse_minisign_public_key;
using framework::parse_minisign_signature;
using testing::MinisignKeyPair;
using testing::SignatureForm;

std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

Result<void> verify(std::string_view key_text, std::string_view signature_text,
                    std::string_view message) {
  const auto key = TRY(parse_minisign_public_key(key_text));
  const auto signature = TRY(parse_minisign_signature(signature_text));
  return framework::verify_minisign(key, signature, bytes_of(message));
}

constexpr std::string_view kMessage = "the program archive\n";

TEST(MinisignTest, BothSignatureFormsVerifyInEveryTextForm) {
  const MinisignKeyPair keys;
  for (const auto form : {SignatureForm::Prehashed, SignatureForm::Pure}) {
    const auto signature = keys.signature_file(kMessage, form);
    for (const auto& key : {keys.public_key_config(), keys.public_key_file()}) {
      EXPECT_TRUE(verify(key, signature, kMessage).ok());
      EXPECT_TRUE(verify(key, testing::base64(signature), kMessage).ok());
    }
  }
}

TEST(MinisignTest, StreamedPiecesVerifyLikeTheWholeMessage) {
  const MinisignKeyPair keys;
  const std::string message(100'000, 'x');
  for (const auto form : {SignatureForm::Prehashed, SignatureForm::Pure}) {
    auto verifier = framework::MinisignVerifier::create(
        *parse_minisign_public_key(keys.public_key_config()),
        *parse_minisign_signature(keys.signature_file(message, form)));
    ASSERT_TRUE(verifier.ok());
    for (std::size_t at = 0; at < message.size(); at += 4096) {
      verifier->update(bytes_of(std::string_view(message).substr(at, 4096)));
    }
    EXPECT_TRUE(verifier->finish().ok());
  }
}

TEST(MinisignTest, RefusesWhatTheKeyDidNotSign) {
  const MinisignKeyPair keys;
  const MinisignKeyPair stranger;
  const auto good = keys.signature_file(kMessage);
  auto altered_comment = good;
  altered_comment.replace(altered_comment.find("file:tavlo.tar"), 14, "file:other.tar");
  const std::string truncated(kMessage.substr(0, kMessage.size() - 3));

  struct Case {
    const char* what;
    std::string key;
    std::string signature;
    std::string message;
    const char* error;
  };
  const Case cases[] = {
      {"another key", stranger.public_key_config(), good, std::string(kMessage),
       "the signature was made with another key than the trusted one"},
      {"another key claiming the key id", keys.impostor().public_key_config(), good,
       std::string(kMessage), "the signature does not match the signed data"},
      {"a tampered message", keys.public_key_config(), good, "the program archivE\n",
       "the signature does not match the signed data"},
      {"a truncated message", keys.public_key_config(), good, truncated,
       "the signature does not match the signed data"},
      {"a pure signature of a truncated message", keys.public_key_config(),
       keys.signature_file(kMessage, SignatureForm::Pure), truncated,
       "the signature does not match the signed data"},
      {"an altered trusted comment", keys.public_key_config(), altered_comment,
       std::string(kMessage),
       "the signature's trusted comment does not match its global signature"},
  };
  for (const auto& c : cases) {
    const auto result = verify(c.key, c.signature, c.message);
    ASSERT_FALSE(result.ok()) << c.what;
    EXPECT_EQ(result.error(), c.error) << c.what;
  }
}

TEST(MinisignTest, RefusesTextsThatAreNotKeysOrSignatures) {
  const MinisignKeyPair keys;
  const auto good = keys.signature_file(kMessage);
  auto unknown_algorithm = good;
  const auto line = good.find('\n') + 1;
  const auto end = good.find('\n', line);
  // "EX" + the rest of the key id and signature bytes.
  auto payload = good.substr(line, end - line);
  std::string decoded(74, '\0');
  std::size_t length = 0;
  sodium_base642bin(reinterpret_cast<unsigned char*>(decoded.data()), decoded.size(),
                    payload.data(), payload.size(), nullptr, &length, nullptr,
                    sodium_base64_VARIANT_ORIGINAL);
  decoded[1] = 'X';
  unknown_algorithm.replace(line, end - line, testing::base64(decoded));
  auto no_trusted_comment = good.substr(0, good.find("trusted comment:"));

  for (const auto* key : {"", "not base64 at all", "dW50cnVzdGVkIGNvbW1lbnQ6IHgKYWJj"}) {
    const auto parsed = parse_minisign_public_key(key);
    ASSERT_FALSE(parsed.ok()) << key;
    EXPECT_EQ(parsed.error(), "the public key is not a minisign public key");
  }
  for (const auto& signature : {std::string(), std::string("garbage"), no_trusted_comment}) {
    const auto parsed = parse_minisign_signature(signature);
    ASSERT_FALSE(parsed.ok()) << signature;
    EXPECT_EQ(parsed.error(), "the signature is not a minisign signature");
  }
  const auto parsed = parse_minisign_signature(unknown_algorithm);
  ASSERT_FALSE(parsed.ok());
  EXPECT_EQ(parsed.error(), "the signature uses an unknown algorithm");
}

TEST(MinisignTest, ConfiguredUpdateKeyIsAMinisignPublicKey) {
  const auto context = build_generated_context(generated_asset_descriptor());
  EXPECT_EQ(context.config.updater.pubkey.size(), 152U);
  EXPECT_TRUE(parse_minisign_public_key(context.config.updater.pubkey).ok());
}

}  // namespace
}  // namespace tavlo
