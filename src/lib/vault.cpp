#include "lib/vault.hpp"

#include <utility>

namespace tavlo {

namespace {

constexpr std::string_view kNoEntryText = "No matching entry found in secure storage";

constexpr char32_t kMaxCodePoint = 0x10FFFF;
constexpr char32_t kSurrogateFirst = 0xD800;
constexpr char32_t kLowSurrogateFirst = 0xDC00;
constexpr char32_t kSurrogateLast = 0xDFFF;
constexpr char32_t kFirstSupplementary = 0x10000;

bool is_continuation(unsigned char byte) {
  return (byte & 0xC0) == 0x80;
}

struct LeadByte {
  std::size_t length;
  char32_t bits;
  char32_t smallest;  // anything below is an overlong form
};

std::optional<LeadByte> classify(unsigned char lead) {
  if ((lead & 0xE0) == 0xC0) return LeadByte{2, lead & 0x1Fu, 0x80};
  if ((lead & 0xF0) == 0xE0) return LeadByte{3, lead & 0x0Fu, 0x800};
  if ((lead & 0xF8) == 0xF0) return LeadByte{4, lead & 0x07u, kFirstSupplementary};
  return std::nullopt;
}

// Decodes the code point at `pos` and moves past it; nullopt for anything that is not strict
// UTF-8 (overlong forms, surrogates, values beyond U+10FFFF, truncated sequences).
std::optional<char32_t> next_code_point(std::string_view text, std::size_t& pos) {
  const auto first = static_cast<unsigned char>(text[pos]);
  if (first < 0x80) {
    ++pos;
    return first;
  }
  const auto lead = classify(first);
  if (!lead || text.size() - pos < lead->length) return std::nullopt;
  char32_t code_point = lead->bits;
  for (std::size_t i = 1; i < lead->length; ++i) {
    const auto byte = static_cast<unsigned char>(text[pos + i]);
    if (!is_continuation(byte)) return std::nullopt;
    code_point = (code_point << 6) | (byte & 0x3F);
  }
  if (code_point < lead->smallest || code_point > kMaxCodePoint ||
      (code_point >= kSurrogateFirst && code_point <= kSurrogateLast)) {
    return std::nullopt;
  }
  pos += lead->length;
  return code_point;
}

void append_utf8(std::string& out, char32_t code_point) {
  if (code_point < 0x80) {
    out.push_back(static_cast<char>(code_point));
  } else if (code_point < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (code_point >> 6)));
    out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  } else if (code_point < kFirstSupplementary) {
    out.push_back(static_cast<char>(0xE0 | (code_point >> 12)));
    out.push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (code_point >> 18)));
    out.push_back(static_cast<char>(0x80 | ((code_point >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  }
}

void append_unit(SecretBytes& out, char32_t unit) {
  out.push_back(static_cast<std::uint8_t>(unit & 0xFF));
  out.push_back(static_cast<std::uint8_t>(unit >> 8));
}

// The first attribute over its limit, if any; checked before anything is stored.
std::optional<CredentialError> check_attributes(const CredentialAttributes& attributes) {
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
  return std::string(kPlatformFailurePrefix) + error.detail;
}

std::string session_target_name(std::string_view identifier) {
  std::string target(kSessionUser);
  target.append(".").append(identifier);
  return target;
}

std::optional<std::size_t> utf16_length(std::string_view text) {
  std::size_t units = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    auto code_point = next_code_point(text, pos);
    if (!code_point) return std::nullopt;
    units += *code_point >= kFirstSupplementary ? 2 : 1;
  }
  return units;
}

StoreResult<SecretBytes> encode_utf16le(std::string_view text) {
  auto units = utf16_length(text);
  if (!units) return CredentialError::bad_encoding();
  SecretBytes out;
  out.reserve(*units * 2);
  for (std::size_t pos = 0; pos < text.size();) {
    const char32_t code_point = *next_code_point(text, pos);
    if (code_point < kFirstSupplementary) {
      append_unit(out, code_point);
    } else {
      const char32_t offset = code_point - kFirstSupplementary;
      append_unit(out, kSurrogateFirst + (offset >> 10));
      append_unit(out, kLowSurrogateFirst + (offset & 0x3FF));
    }
  }
  return out;
}

StoreResult<std::string> decode_utf16le(std::span<const std::uint8_t> bytes) {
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
      append_utf8(out, unit);
      continue;
    }
    if (unit >= kLowSurrogateFirst || i + 1 == count) return CredentialError::bad_encoding();
    const char32_t low = unit_at(++i);
    if (low < kLowSurrogateFirst || low > kSurrogateLast) return CredentialError::bad_encoding();
    append_utf8(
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
  if (auto error = check_attributes(attributes)) return failure(*error);
  return SessionEntry(store, std::move(attributes));
}

Result<std::optional<std::string>> SessionEntry::read(Cancellation& cancellation) const {
  auto stored = store_->read(attributes_.target_name, cancellation);
  if (!stored.ok()) {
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
  if (*units * 2 > kSecretUtf16ByteLimit) {
    return failure(CredentialError::too_long(std::string(kSecretAttribute), kSecretUtf16ByteLimit));
  }
  auto secret = encode_utf16le(session);
  if (!secret.ok()) return failure(secret.error());
  auto written = store_->write(attributes_, secret.value().bytes(), cancellation);
  // Also done on destruction; explicit so the copy is gone before anything else happens.
  secret.value().wipe();
  if (!written.ok()) return failure(written.error());
  return {};
}

Result<Removal> SessionEntry::remove(Cancellation& cancellation) const {
  auto removed = store_->remove(attributes_.target_name, cancellation);
  if (removed.ok()) return Removal::kDeleted;
  if (removed.error().kind == CredentialErrorKind::kNoEntry) return Removal::kNothingStored;
  return failure(removed.error());
}

}  // namespace tavlo
