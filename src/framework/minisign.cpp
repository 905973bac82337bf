/*
 * Parses minisign public keys and signatures from text and checks Ed25519 signatures with
 * libsodium. Parsing unwraps an optional outer base64 layer, picks lines by position and splits
 * the decoded bytes into algorithm, key id and payload. A verifier is then created from both
 * results, fed the message through update() and asked once for its verdict by finish();
 * verify_minisign runs that sequence for a message already in memory. Between calls the State
 * carries either a running hash or the buffered message, depending on the signature's algorithm.
 */
#include "framework/minisign.hpp"

#include <sodium.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "framework/base64.hpp"

namespace tavlo::framework {
namespace {

constexpr std::string_view kUntrustedPrefix = "untrusted comment:";
constexpr std::string_view kTrustedPrefix = "trusted comment: ";
constexpr std::string_view kPureAlgorithm = "Ed";
constexpr std::string_view kPrehashedAlgorithm = "ED";
constexpr std::size_t kAlgorithmBytes = 2;
constexpr std::size_t kPrehashBytes = crypto_generichash_BYTES_MAX;  // BLAKE2b-512

constexpr std::string_view kBadPublicKey = "the public key is not a minisign public key";
constexpr std::string_view kBadSignature = "the signature is not a minisign signature";
constexpr std::string_view kUnsupportedAlgorithm = "the signature uses an unknown algorithm";
constexpr std::string_view kOtherKey =
    "the signature was made with another key than the trusted one";
constexpr std::string_view kMismatch = "the signature does not match the signed data";
constexpr std::string_view kCommentMismatch =
    "the signature's trusted comment does not match its global signature";
constexpr std::string_view kCryptoUnavailable = "the signature library could not be initialised";

std::string pure_too_large_text() {
  return "a signature of the pure form covers at most " + std::to_string(kMaxPureSignedBytes) +
         " bytes: a larger file must be signed prehashed";
}

std::string_view trim(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

std::optional<std::vector<std::uint8_t>> decode_trimmed_base64(std::string_view text) {
  return decode_base64(trim(text));
}

// The file's text, whether it was given as is or wrapped in base64.
std::optional<std::string> file_text(std::string_view text) {
  text = trim(text);
  if (text.starts_with(kUntrustedPrefix)) return std::string(text);
  auto decoded = decode_trimmed_base64(text);
  if (!decoded) return std::nullopt;
  std::string inner(decoded->begin(), decoded->end());
  // The decoded text is not trimmed, so the prefix has to start at its very first byte.
  if (!inner.starts_with(kUntrustedPrefix)) return std::nullopt;
  return inner;
}

std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const auto end = text.find('\n');
    auto line = text.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    // A final newline adds no empty line, but one in the middle does: "a\n\nb\n" gives "a", "" and
    // "b". The parsers rely on this, since they address lines by index.
    text.remove_prefix(end + 1);
  }
  return lines;
}

bool sodium_ready() {
  // sodium_init returns 0 the first time, 1 when already initialised and -1 on failure, so
  // repeated calls are fine.
  return sodium_init() >= 0;
}

template <std::size_t N>
void copy_into(std::array<std::uint8_t, N>& target, const std::vector<std::uint8_t>& source,
               std::size_t offset) {
  // Has no bounds check: callers compare the source's exact size first.
  std::copy_n(source.begin() + static_cast<std::ptrdiff_t>(offset), N, target.begin());
}

}  // namespace

Result<MinisignPublicKey> parse_minisign_public_key(std::string_view text) {
  // A bare key line is the fallback when the text is not a key file in either form.
  std::string_view key_line = trim(text);
  const auto file = file_text(text);
  if (file) {
    const auto lines = lines_of(*file);
    if (lines.size() < 2) return fail(std::string(kBadPublicKey));
    key_line = lines[1];
  }
  const auto bytes = decode_trimmed_base64(key_line);
  // The layout is 2 algorithm bytes, 8 of key id and 32 of key, 42 in total. The size test must
  // come first, because the algorithm comparison reads two bytes from the buffer.
  if (!bytes || bytes->size() != kAlgorithmBytes + kMinisignKeyIdBytes + kMinisignPublicKeyBytes ||
      std::string_view(reinterpret_cast<const char*>(bytes->data()), kAlgorithmBytes) !=
          kPureAlgorithm) {
    return fail(std::string(kBadPublicKey));
  }
  MinisignPublicKey key;
  copy_into(key.key_id, *bytes, kAlgorithmBytes);
  copy_into(key.key, *bytes, kAlgorithmBytes + kMinisignKeyIdBytes);
  return key;
}

Result<MinisignSignature> parse_minisign_signature(std::string_view text) {
  const auto file = file_text(text);
  if (!file) return fail(std::string(kBadSignature));
  const auto lines = lines_of(*file);
  // The lines are, in order, the untrusted comment, the signature, the trusted comment and the
  // global signature; further lines are ignored.
  if (lines.size() < 4 || !lines[2].starts_with(kTrustedPrefix)) {
    return fail(std::string(kBadSignature));
  }
  const auto bytes = decode_trimmed_base64(lines[1]);
  const auto global = decode_trimmed_base64(lines[3]);
  // The signature line decodes to 2 + 8 + 64 = 74 bytes, the global one to a bare 64 without
  // algorithm or key id.
  if (!bytes || bytes->size() != kAlgorithmBytes + kMinisignKeyIdBytes + kMinisignSignatureBytes ||
      !global || global->size() != kMinisignSignatureBytes) {
    return fail(std::string(kBadSignature));
  }
  MinisignSignature signature;
  const std::string_view algorithm(reinterpret_cast<const char*>(bytes->data()), kAlgorithmBytes);
  if (algorithm == kPrehashedAlgorithm) {
    signature.algorithm = MinisignAlgorithm::Prehashed;
  } else if (algorithm == kPureAlgorithm) {
    signature.algorithm = MinisignAlgorithm::Pure;
  } else {
    return fail(std::string(kUnsupportedAlgorithm));
  }
  copy_into(signature.key_id, *bytes, kAlgorithmBytes);
  copy_into(signature.signature, *bytes, kAlgorithmBytes + kMinisignKeyIdBytes);
  // Kept byte for byte after the prefix, trailing spaces included, because finish() checks the
  // global signature over exactly these bytes.
  signature.trusted_comment = std::string(lines[2].substr(kTrustedPrefix.size()));
  copy_into(signature.global_signature, *global, 0);
  return signature;
}

struct MinisignVerifier::State {
  MinisignPublicKey key;
  MinisignSignature signature;
  crypto_generichash_state hash{};
  std::vector<std::uint8_t> message;  // the pure form signs the message itself
  bool too_large = false;             // a pure-form message grew past its limit
};

MinisignVerifier::MinisignVerifier(std::unique_ptr<State> state) : state_(std::move(state)) {}
// The moves and the destructor are defaulted here, where State is complete, as unique_ptr needs
// that to delete it. A moved-from verifier holds no state, so update() and finish() must not be
// called on it.
MinisignVerifier::MinisignVerifier(MinisignVerifier&&) noexcept = default;
MinisignVerifier& MinisignVerifier::operator=(MinisignVerifier&&) noexcept = default;
MinisignVerifier::~MinisignVerifier() = default;

Result<MinisignVerifier> MinisignVerifier::create(const MinisignPublicKey& key,
                                                  const MinisignSignature& signature) {
  if (!sodium_ready()) return fail(std::string(kCryptoUnavailable));
  // The id only tells which key was meant and gives a clearer error; the proof is the signature
  // check in finish().
  if (key.key_id != signature.key_id) return fail(std::string(kOtherKey));
  auto state = std::make_unique<State>();
  state->key = key;
  state->signature = signature;
  if (signature.algorithm == MinisignAlgorithm::Prehashed) {
    // No key is mixed in. The output length is a parameter of BLAKE2b itself, so it must equal the
    // digest size asked for in finish().
    crypto_generichash_init(&state->hash, nullptr, 0, kPrehashBytes);
  }
  return MinisignVerifier(std::move(state));
}

Result<void> MinisignVerifier::update(std::span<const std::uint8_t> bytes) {
  auto& state = *state_;
  if (state.signature.algorithm == MinisignAlgorithm::Prehashed) {
    crypto_generichash_update(&state.hash, bytes.data(), bytes.size());
    return {};
  }
  // The buffer never exceeds the limit, so the subtraction cannot wrap, whereas adding the sizes
  // could. With 1,000,000 bytes held, a piece of 48,576 still fits and 48,577 is refused. The flag
  // is needed because the buffer is emptied on refusal, and a later small piece would otherwise be
  // accepted.
  if (state.too_large || bytes.size() > kMaxPureSignedBytes - state.message.size()) {
    state.too_large = true;
    // Swapping with an empty vector releases the memory, which clear() would keep as capacity.
    std::vector<std::uint8_t>().swap(state.message);
    return fail(pure_too_large_text());
  }
  state.message.insert(state.message.end(), bytes.begin(), bytes.end());
  return {};
}

Result<void> MinisignVerifier::finish() {
  // Without this test the signature would be checked against the emptied buffer and reported as a
  // mismatch.
  if (state_->too_large) return fail(pure_too_large_text());
  const auto& signature = state_->signature;
  const auto* public_key = state_->key.key.data();
  int verdict = -1;
  if (signature.algorithm == MinisignAlgorithm::Prehashed) {
    std::array<std::uint8_t, kPrehashBytes> digest{};
    // Finalising ends the hash state, so neither update() nor a second finish() may follow.
    crypto_generichash_final(&state_->hash, digest.data(), digest.size());
    verdict = crypto_sign_verify_detached(signature.signature.data(), digest.data(), digest.size(),
                                          public_key);
  } else {
    verdict = crypto_sign_verify_detached(signature.signature.data(), state_->message.data(),
                                          state_->message.size(), public_key);
  }
  if (verdict != 0) return fail(std::string(kMismatch));

  // The global signature covers the 64 signature bytes followed by the comment, so a 10-byte
  // comment gives a 74-byte message. This ties the comment to this one signature; a caller should
  // rely on the comment only after finish() succeeds.
  std::vector<std::uint8_t> global_message(signature.signature.begin(), signature.signature.end());
  global_message.insert(global_message.end(), signature.trusted_comment.begin(),
                        signature.trusted_comment.end());
  if (crypto_sign_verify_detached(signature.global_signature.data(), global_message.data(),
                                  global_message.size(), public_key) != 0) {
    return fail(std::string(kCommentMismatch));
  }
  return {};
}

Result<void> verify_minisign(const MinisignPublicKey& key, const MinisignSignature& signature,
                             std::span<const std::uint8_t> message) {
  // A wrong key or an oversized pure-form message returns here with its own error, before any
  // signature is computed.
  auto verifier = TRY(MinisignVerifier::create(key, signature));
  TRY_VOID(verifier.update(message));
  return verifier.finish();
}

}  // namespace tavlo::framework
