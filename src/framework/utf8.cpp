/*
 * Decodes one UTF-8 sequence at a time and builds the lossy reader on top of it. Each decode
 * reports how many bytes it took, even on failure, so a caller can step through a whole text by
 * removing that length and decoding again. Encoding is the separate, opposite direction and keeps
 * no state either.
 */
#include "framework/utf8.hpp"

#include <cassert>

namespace tavlo::framework {
namespace {

constexpr unsigned char kContinuationLow = 0x80;
constexpr unsigned char kContinuationHigh = 0xBF;

unsigned char byte_at(std::string_view text, std::size_t index) {
  return static_cast<unsigned char>(text[index]);
}

}  // namespace

// For E2 82 AC the lead gives two continuations and the value 2; 82 makes it 130, AC makes it
// 8364, which is U+20AC, with length 3.
Utf8Decoded decode_utf8(std::string_view text) {
  assert(!text.empty());
  const auto lead = byte_at(text, 0);
  if (lead < 0x80) return {lead, 1};
  // The lead byte fixes the length and the range of the second byte, which is what rules out
  // overlong forms, surrogates and values past U+10FFFF.
  std::size_t continuations = 0;
  char32_t value = 0;
  unsigned char low = kContinuationLow;
  unsigned char high = kContinuationHigh;
  if (lead >= 0xC2 && lead <= 0xDF) {
    continuations = 1;
    value = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    continuations = 2;
    value = lead & 0x0Fu;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    continuations = 3;
    value = lead & 0x07u;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return {std::nullopt, 1};
  }
  std::size_t length = 1;
  for (; length <= continuations; ++length) {
    // The text ended inside a sequence: the bytes read so far form one ill-formed piece.
    if (length == text.size()) return {std::nullopt, length};
    const auto next = byte_at(text, length);
    // The offending byte is not counted, so the next decode starts on it: C3 41 fails with length
    // 1 and the 41 survives as "A".
    if (next < low || next > high) return {std::nullopt, length};
    value = (value << 6) | (next & 0x3Fu);
    // Only the second byte has a narrowed range; later ones take the full 80 to BF.
    low = kContinuationLow;
    high = kContinuationHigh;
  }
  return {value, length};
}

// Surrogates and values past U+10FFFF are not checked here; the caller must keep them out.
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

std::string utf8_lossy(std::string_view bytes) {
  std::string out;
  // A first guess only: one bad byte becomes three, so the result can outgrow it.
  out.reserve(bytes.size());
  while (!bytes.empty()) {
    const auto decoded = decode_utf8(bytes);
    if (decoded.code_point) {
      out.append(bytes.substr(0, decoded.length));
    } else {
      out.append(kReplacementCharacter);
    }
    // The length is at least 1 even on failure, which is what ends this loop.
    bytes.remove_prefix(decoded.length);
  }
  return out;
}

}  // namespace tavlo::framework
