// Minisign verification: both signature forms, the trusted comment, and every way a signature or
// key can be wrong.

#include "framework/minisign.hpp"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <span>
#include <string>
#include <vector>

#include "framework/context.hpp"
#include "support/allocation_meter.hpp"
#include "support/minisign_key_pair.hpp"

namespace tavlo {
namespace {

using framework::parse_minisign_public_key;
using framework::parse_minisign_signature;
using testing::MinisignKeyPair;
using testing::SignatureForm;

// A view and not a copy: the text behind `text` must live as long as the span is used.
std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Runs the whole path from texts to verdict. A parse failure returns early as this function's own
// error, so the error text tells a caller whether the key, the signature or the check itself
// failed.
Result<void> verify(std::string_view key_text, std::string_view signature_text,
                    std::string_view message) {
  const auto key = TRY(parse_minisign_public_key(key_text));
  const auto signature = TRY(parse_minisign_signature(signature_text));
  return framework::verify_minisign(key, signature, bytes_of(message));
}

constexpr std::string_view kMessage = "the program archive\n";

// Two signature forms, two key texts and two signature texts make eight verifications.
TEST(MinisignTest, BothSignatureFormsVerifyInEveryTextForm) {
  const MinisignKeyPair keys;
  for (const auto form : {SignatureForm::Prehashed, SignatureForm::Pure}) {
    const auto signature = keys.signature_file(kMessage, form);
    for (const auto& key : {keys.public_key_config(), keys.public_key_file()}) {
      EXPECT_TRUE(verify(key, signature, kMessage).ok());
      // The signature file encoded once more as base64 has to be accepted just like the plain file
      // text.
      EXPECT_TRUE(verify(key, testing::base64(signature), kMessage).ok());
    }
  }
}

TEST(MinisignTest, StreamedPiecesVerifyLikeTheWholeMessage) {
  const MinisignKeyPair keys;
  // Deliberately no multiple of the piece size: 100,000 bytes give 24 pieces of 4096 (98,304
  // bytes) and a last one of 1,696.
  const std::string message(100'000, 'x');
  for (const auto form : {SignatureForm::Prehashed, SignatureForm::Pure}) {
    auto verifier = framework::MinisignVerifier::create(
        *parse_minisign_public_key(keys.public_key_config()),
        *parse_minisign_signature(keys.signature_file(message, form)));
    ASSERT_TRUE(verifier.ok());
    for (std::size_t at = 0; at < message.size(); at += 4096) {
      // `substr` cuts the count at the end of the text, so the short last piece needs no
      // arithmetic of its own.
      ASSERT_TRUE(verifier->update(bytes_of(std::string_view(message).substr(at, 4096))).ok());
    }
    EXPECT_TRUE(verifier->finish().ok());
  }
}

// Signatures the minisign program itself made, one in each form (kept with the fuzz corpus).
TEST(MinisignTest, TheMinisignProgramsSignaturesVerifyWholeAndInPieces) {
  // Key, message and signatures are fixed here, so this test does not depend on the key pair
  // helper that signs for the others.
  constexpr std::string_view kProgramKey =
      "RWTMpLznNGxQ5MMw3Iy1EkaTCye+NF1U2Xb9S5z63NVvA+eKCqiBl5te";
  constexpr std::string_view kProgramMessage = "Tavlo update archive\n";
  const auto corpus = std::filesystem::path(TAVLO_SOURCE_DIR) / "fuzz/corpus/minisign_signature";
  const auto key = parse_minisign_public_key(kProgramKey);
  ASSERT_TRUE(key.ok());
  for (const auto* name : {"prehashed", "pure"}) {
    std::ifstream in(corpus / name, std::ios::binary);
    // A file that cannot be opened reads as empty text, which the parser refuses, so a missing
    // corpus file stops the test below with its name.
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    const auto signature = parse_minisign_signature(text);
    ASSERT_TRUE(signature.ok()) << name;
    EXPECT_EQ(signature->algorithm, std::string_view(name) == "pure"
                                        ? framework::MinisignAlgorithm::Pure
                                        : framework::MinisignAlgorithm::Prehashed);
    EXPECT_TRUE(framework::verify_minisign(*key, *signature, bytes_of(kProgramMessage)).ok())
        << name;
    auto verifier = framework::MinisignVerifier::create(*key, *signature);
    ASSERT_TRUE(verifier.ok()) << name;
    // The pieces are "Tavlo" and the rest with its newline, so the split falls inside the message
    // and off any block boundary.
    for (const auto piece : {kProgramMessage.substr(0, 5), kProgramMessage.substr(5)}) {
      ASSERT_TRUE(verifier->update(bytes_of(piece)).ok()) << name;
    }
    EXPECT_TRUE(verifier->finish().ok()) << name;
    // The same text without its final newline: one missing byte must be enough to fail.
    EXPECT_FALSE(
        framework::verify_minisign(*key, *signature, bytes_of("Tavlo update archive")).ok())
        << name;
  }
}

// A release record with a pure-form signature made the verifier keep every downloaded byte: a
// 512 MiB download cost 513 MiB before it was refused. The pure form is now read only up to a
// small size, and the prehashed form costs its hash state whatever the size.
TEST(MinisignTest, TheWholeMessageIsHeldOnlyForASmallPureFormSignature) {
  const MinisignKeyPair keys;
  const auto key = *parse_minisign_public_key(keys.public_key_config());
  constexpr auto kLimit = framework::kMaxPureSignedBytes;
  struct Case {
    SignatureForm form;
    std::size_t bytes;
    std::size_t piece;
    bool accepted;
  };
  // Pins the limit from both sides. Exactly `kLimit` bytes pass in the pure form, whole or in
  // pieces, and one byte more is refused either way; the last row shows that the limit does not
  // bind the prehashed form.
  const std::vector<Case> cases = {
      {SignatureForm::Pure, kLimit, kLimit, true},
      {SignatureForm::Pure, kLimit, 4096, true},
      {SignatureForm::Pure, kLimit + 1, kLimit + 1, false},
      {SignatureForm::Pure, kLimit + 1, 4096, false},
      {SignatureForm::Prehashed, kLimit + 1, 4096, true},
  };
  for (const auto& [form, bytes, piece, accepted] : cases) {
    const std::string message(bytes, 'm');
    auto verifier = framework::MinisignVerifier::create(
        key, *parse_minisign_signature(keys.signature_file(message, form)));
    ASSERT_TRUE(verifier.ok());
    bool fed = true;
    // Ends at the first refusal. For `kLimit + 1` bytes in pieces of 4096, 256 pieces fill the
    // limit of 1,048,576 exactly, and the 257th, a single byte, is the one refused.
    for (std::size_t at = 0; at < bytes && fed; at += piece) {
      fed = verifier->update(bytes_of(std::string_view(message).substr(at, piece))).ok();
    }
    EXPECT_EQ(fed, accepted) << bytes;
    // Asked even after a refused update: the verifier has to remember the refusal, so a caller who
    // overlooked it still gets an error here and not a success over part of the data.
    const auto finished = verifier->finish();
    EXPECT_EQ(finished.ok(), accepted) << bytes;
    if (!accepted) {
      EXPECT_EQ(finished.error(),
                "a signature of the pure form covers at most 1048576 bytes: a larger file must be "
                "signed prehashed");
    }
  }
}

TEST(MinisignTest, A512MiBDownloadIsVerifiedInConstantMemoryInEitherForm) {
  // The message is this many bytes of 'a', but just one 64 KiB piece of it ever exists; the hash
  // and the verifier are fed the same piece 8192 times.
  constexpr std::size_t kTotal = std::size_t{512} * 1024 * 1024;
  constexpr std::size_t kPiece = 64 * 1024;
  const std::string piece(kPiece, 'a');
  const MinisignKeyPair keys;
  const auto key = *parse_minisign_public_key(keys.public_key_config());
  std::array<unsigned char, crypto_generichash_BYTES_MAX> digest{};
  crypto_generichash_state hash{};
  // The prehashed form signs a 64-byte BLAKE2b digest of the message, so the signature can be made
  // from a digest computed in pieces. No hash key is used, and the length given here must match
  // the one given to the final call.
  crypto_generichash_init(&hash, nullptr, 0, digest.size());
  for (std::size_t at = 0; at < kTotal; at += kPiece) {
    crypto_generichash_update(&hash, bytes_of(piece).data(), kPiece);
  }
  crypto_generichash_final(&hash, digest.data(), digest.size());
  // The pure signature covers a single piece and not the whole stream. That is enough, as the
  // verifier refuses the stream for its size before the signature could decide anything.
  const std::array<std::string, 2> signatures = {keys.prehashed_signature_file(digest),
                                                 keys.signature_file(piece, SignatureForm::Pure)};
  for (const auto& text : signatures) {
    const auto signature = *parse_minisign_signature(text);
    const bool prehashed = signature.algorithm == framework::MinisignAlgorithm::Prehashed;
    // Created anew for each signature, after the hashing, signing and parsing are done, so that
    // the peak belongs to the verifier of one form.
    const testing::AllocationMeter meter;
    const auto started = std::chrono::steady_clock::now();
    auto verifier = framework::MinisignVerifier::create(key, signature);
    ASSERT_TRUE(verifier.ok());
    std::size_t fed = 0;
    // As the updater does: every piece is offered, and reading stops at the first refusal.
    while (fed < kTotal && verifier->update(bytes_of(piece)).ok()) fed += kPiece;
    const auto finished = verifier->finish();
    const auto seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::cout << (prehashed ? "prehashed" : "pure") << ": read " << fed << " of " << kTotal
              << " bytes, peak " << meter.peak_bytes() << " bytes held, " << seconds << " s\n";
    EXPECT_EQ(finished.ok(), prehashed);
    // In the pure form 16 pieces of 65,536 bytes reach the limit of 1,048,576 exactly and the 17th
    // is refused; a refused piece is not added to `fed`.
    EXPECT_EQ(fed, prehashed ? kTotal : framework::kMaxPureSignedBytes);
    // The prehashed bound does not grow with the download. The pure bound allows twice the limit,
    // since a growing buffer holds its old and new storage together while it moves its contents.
    EXPECT_LE(meter.peak_bytes(), prehashed ? 4096 : 2 * framework::kMaxPureSignedBytes + 4096);
  }
}

TEST(MinisignTest, RefusesWhatTheKeyDidNotSign) {
  const MinisignKeyPair keys;
  const MinisignKeyPair stranger;
  const auto good = keys.signature_file(kMessage);
  auto altered_comment = good;
  // Both names are 14 characters long, so the layout stays intact and just the comment's content
  // differs. Were the text not found, `replace` would throw on the bad position, so the case
  // cannot silently run with an unaltered signature.
  altered_comment.replace(altered_comment.find("file:tavlo.tar"), 14, "file:other.tar");
  const std::string truncated(kMessage.substr(0, kMessage.size() - 3));

  struct Case {
    const char* what;
    std::string key;
    std::string signature;
    std::string message;
    const char* error;
  };
  // The first two rows fail at different stages: the stranger's key has another key id, while the
  // impostor repeats the id and is caught by the signature check alone. In the last row the
  // message is still correctly signed; the global signature, which also covers the trusted
  // comment, exposes the change.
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
  // `line` and `end` enclose the second line of the file, the base64 payload after the untrusted
  // comment.
  const auto line = good.find('\n') + 1;
  const auto end = good.find('\n', line);
  // "EX" + the rest of the key id and signature bytes.
  auto payload = good.substr(line, end - line);
  // The payload is 2 algorithm bytes, 8 key id bytes and 64 signature bytes, 74 in all.
  std::string decoded(74, '\0');
  std::size_t length = 0;
  sodium_base642bin(reinterpret_cast<unsigned char*>(decoded.data()), decoded.size(),
                    payload.data(), payload.size(), nullptr, &length, nullptr,
                    sodium_base64_VARIANT_ORIGINAL);
  // Changing the second algorithm letter keeps the length and the rest of the payload, so the
  // algorithm is the one thing left to object to.
  decoded[1] = 'X';
  unknown_algorithm.replace(line, end - line, testing::base64(decoded));
  // Cuts the file after the payload, which drops the trusted comment and the global signature
  // together.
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
  // A signature that is well formed but names an unknown algorithm gets its own message, unlike
  // the malformed texts above.
  const auto parsed = parse_minisign_signature(unknown_algorithm);
  ASSERT_FALSE(parsed.ok());
  EXPECT_EQ(parsed.error(), "the signature uses an unknown algorithm");
}

// Takes the key from the generated application context, so a damaged key in the configuration
// fails here, before any update is tried with it.
TEST(MinisignTest, ConfiguredUpdateKeyIsAMinisignPublicKey) {
  const auto context = build_generated_context(generated_asset_descriptor());
  EXPECT_EQ(context.config.updater.pubkey.size(), 152U);
  EXPECT_TRUE(parse_minisign_public_key(context.config.updater.pubkey).ok());
}

}  // namespace
}  // namespace tavlo
