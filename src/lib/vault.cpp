/*
 * Keeps the session text in the credential store as UTF-16LE bytes. session_entry() fixes and
 * checks the attributes, and the entry it returns passes them to the store on each operation.
 * Writing measures the text, encodes it and hands over the bytes; reading decodes them again.
 * Store and encoding errors become text through failure(), except a missing entry, which reading
 * and removing report as a normal result.
 */
#include "lib/vault.hpp"

#include <utility>

#include "framework/utf8.hpp"

namespace tavlo {

namespace {

constexpr std::string_view kNoEntryText = "No matching entry found in secure storage";

constexpr char32_t kSurrogateFirst = 0xD800;
constexpr char32_t kLowSurrogateFirst = 0xDC00;
constexpr char32_t kSurrogateLast = 0xDFFF;
using framework::kFirstSupplementary;

// Appends one UTF-16 code unit, low byte first: 0x20AC becomes AC 20. The unit must fit in 16
// bits, and the buffer must already have room for both bytes.
void append_unit(SecretBytes& out, char32_t unit) {
  out.push_back(static_cast<std::uint8_t>(unit & 0xFF));
  out.push_back(static_cast<std::uint8_t>(unit >> 8));
}

// The first attribute over its limit, if any; checked before anything is stored.
std::optional<CredentialError> check_attributes(const CredentialAttributes& attributes) {
  // Limits are compared with size(), so they count UTF-8 bytes, and a value exactly at its limit
  // passes. The first failing check decides the error reported.
  if (attributes.user_name.size() > kUserNameLimit) {
    return CredentialError::too_long(std::string(kUserAttribute), kUserNameLimit);
  }
  if (attributes.target_name.empty()) {
    return CredentialError::invalid(std::string(kTargetAttribute), std::string(kEmptyReason));
  }
  if (attributes.target_name.size() > kTargetNameLimit) {
    return CredentialError::too_long(std::string(kTargetAttribute), kTargetNameLimit);
  }
  if (attributes.target_alias.size() > kTargetAliasLimit) {
    return CredentialError::too_long(std::string(kTargetAliasAttribute), kTargetAliasLimit);
  }
  if (attributes.comment.size() > kCommentLimit) {
    return CredentialError::too_long(std::string(kCommentAttribute), kCommentLimit);
  }
  return std::nullopt;
}

Failure failure(const CredentialError& error) {
  return fail(display_text(error));
}

}  // namespace

std::string display_text(const CredentialError& error) {
  switch (error.kind) {
    case CredentialErrorKind::kPlatformFailure:
      return std::string(kPlatformFailurePrefix) + error.detail;
    case CredentialErrorKind::kNoStorageAccess:
      return std::string(kNoStorageAccessPrefix) + error.detail;
    case CredentialErrorKind::kNoEntry:
      return std::string(kNoEntryText);
    case CredentialErrorKind::kBadEncoding:
      return std::string(kBadEncodingText);
    case CredentialErrorKind::kTooLong:
      return "Attribute '" + error.detail + "' is longer than platform limit of " +
             std::to_string(error.limit) + " chars";
    case CredentialErrorKind::kInvalid:
      return "Attribute " + error.detail + " is invalid: " + error.reason;
  }
  // Reached only if the kind holds a value outside the enumerators; the switch has no default, so
  // compilers can warn about an unhandled one.
  return std::string(kPlatformFailurePrefix) + error.detail;
}

std::string session_target_name(std::string_view identifier) {
  std::string target(kSessionUser);
  target.append(".").append(identifier);
  return target;
}

std::optional<std::size_t> utf16_length(std::string_view text) {
  std::size_t units = 0;
  for (auto rest = text; !rest.empty();) {
    const auto decoded = framework::decode_utf8(rest);
    if (!decoded.code_point) return std::nullopt;
    // A code point from the supplementary planes needs a surrogate pair, so U+1F600 counts as two
    // units and "a" as one. Empty text counts as zero units, which is not a failure.
    units += *decoded.code_point >= kFirstSupplementary ? 2 : 1;
    rest.remove_prefix(decoded.length);
  }
  return units;
}

Result<SecretBytes, CredentialError> encode_utf16le(std::string_view text) {
  auto units = utf16_length(text);
  if (!units) return CredentialError::bad_encoding();
  SecretBytes out;
  // Exactly the final size, two bytes per unit; SecretBytes must not grow while being filled, or a
  // copy of the secret would stay in freed memory.
  out.reserve(*units * 2);
  for (auto rest = text; !rest.empty();) {
    const auto decoded = framework::decode_utf8(rest);
    rest.remove_prefix(decoded.length);
    const char32_t code_point = decoded.code_point.value_or(0);  // well-formed: measured above
    if (code_point < kFirstSupplementary) {
      append_unit(out, code_point);
    } else {
      // The 20-bit offset is split into two halves of 10 bits. For U+1F600 the offset is 0xF600,
      // giving 0xD800 + 0x3D = 0xD83D and 0xDC00 + 0x200 = 0xDE00, stored as 3D D8 00 DE.
      const char32_t offset = code_point - kFirstSupplementary;
      append_unit(out, kSurrogateFirst + (offset >> 10));
      append_unit(out, kLowSurrogateFirst + (offset & 0x3FF));
    }
  }
  return out;
}

Result<std::string, CredentialError> decode_utf16le(std::span<const std::uint8_t> bytes) {
  if (bytes.size() % 2 != 0) return CredentialError::bad_encoding();
  const std::size_t count = bytes.size() / 2;
  auto unit_at = [&](std::size_t i) -> char32_t {
    return static_cast<char32_t>(bytes[2 * i]) | (static_cast<char32_t>(bytes[2 * i + 1]) << 8);
  };
  std::string out;
  // Never more than three UTF-8 bytes per unit; reserving once leaves no reallocated copies.
  out.reserve(count * 3);
  for (std::size_t i = 0; i < count; ++i) {
    const char32_t unit = unit_at(i);
    if (unit < kSurrogateFirst || unit > kSurrogateLast) {
      framework::append_utf8(out, unit);
      continue;
    }
    // A pair must start with a high surrogate and have a unit after it, so a low one in first
    // place or a high one at the end is rejected.
    if (unit >= kLowSurrogateFirst || i + 1 == count) return CredentialError::bad_encoding();
    // Advances the loop index as well, so the low half is not read again as a unit of its own.
    const char32_t low = unit_at(++i);
    if (low < kLowSurrogateFirst || low > kSurrogateLast) return CredentialError::bad_encoding();
    // Reverses the split made in encode_utf16le(): 0xD83D and 0xDE00 give 0x10000 + 0xF400 + 0x200
    // = 0x1F600.
    framework::append_utf8(
        out, kFirstSupplementary + ((unit - kSurrogateFirst) << 10) + (low - kLowSurrogateFirst));
  }
  return out;
}

Result<SessionEntry> session_entry(CredentialStore& store, std::string_view identifier) {
  CredentialAttributes attributes{
      .target_name = session_target_name(identifier),
      .user_name = std::string(kSessionUser),
      .service = std::string(identifier),
      .target_alias = {},
      .comment = std::string(kVaultComment),
  };
  // An identifier that makes the target name too long is refused here, before the store is called.
  if (auto error = check_attributes(attributes)) return failure(*error);
  return SessionEntry(store, std::move(attributes));
}

Result<std::optional<std::string>> SessionEntry::read(Cancellation& cancellation) const {
  auto stored = store_->read(attributes_.target_name, cancellation);
  if (!stored.ok()) {
    // Having nothing stored is a normal answer, not a failure. It differs from a stored secret of
    // zero bytes, which decodes to an empty string.
    if (stored.error().kind == CredentialErrorKind::kNoEntry) {
      return std::optional<std::string>{};
    }
    return failure(stored.error());
  }
  auto text = decode_utf16le(stored.value().bytes());
  if (!text.ok()) return failure(text.error());
  return std::optional<std::string>{std::move(text).value()};
}

Result<void> SessionEntry::write(std::string_view session, Cancellation& cancellation) const {
  if (auto error = check_attributes(attributes_)) return failure(*error);
  auto units = utf16_length(session);
  if (!units) return failure(CredentialError::bad_encoding());
  // The limit applies to encoded bytes, not to the length of the UTF-8 input: 1280 units take 2560
  // bytes and pass, 1281 take 2562 and fail. Measuring first means an oversized text is never
  // encoded or sent to the store.
  if (*units * 2 > kSecretUtf16ByteLimit) {
    return failure(CredentialError::too_long(std::string(kSecretAttribute), kSecretUtf16ByteLimit));
  }
  auto secret = encode_utf16le(session);
  if (!secret.ok()) return failure(secret.error());
  auto written = store_->write(attributes_, secret.value().bytes(), cancellation);
  // Also done on destruction; explicit so the copy is gone before anything else happens.
  secret.value().wipe();
  // Looked at only after the wipe, so the encoded copy is cleared whether or not the store
  // accepted it.
  if (!written.ok()) return failure(written.error());
  return {};
}

Result<Removal> SessionEntry::remove(Cancellation& cancellation) const {
  auto removed = store_->remove(attributes_.target_name, cancellation);
  if (removed.ok()) return Removal::kDeleted;
  // Removing an absent entry succeeds with its own result, so a repeated removal is no error and
  // the caller can still tell the cases apart.
  if (removed.error().kind == CredentialErrorKind::kNoEntry) return Removal::kNothingStored;
  return failure(removed.error());
}

}  // namespace tavlo
