#pragma once

// Well-formed UTF-8 as Unicode defines it: no overlong forms, no surrogates, nothing beyond
// U+10FFFF. One decoder serves both the strict readers (refuse what is ill-formed) and the lossy
// ones (replace it).

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tavlo::framework {

inline constexpr char32_t kFirstSupplementary = 0x10000;
inline constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";  // U+FFFD

struct Utf8Decoded {
  // Empty when the sequence is ill-formed.
  std::optional<char32_t> code_point;
  // The bytes taken: the whole sequence, or the maximal subpart of an ill-formed one (at least
  // one byte), which is what a single replacement character stands for.
  std::size_t length = 0;
};

// The code point at the start of `text`, which must not be empty.
[[nodiscard]] Utf8Decoded decode_utf8(std::string_view text);

// Appends the UTF-8 form of a code point (a scalar value); appends only, so a caller that
// reserved enough never sees the string reallocate.
void append_utf8(std::string& out, char32_t code_point);

// `bytes` with every ill-formed sequence (each maximal subpart) replaced by U+FFFD.
[[nodiscard]] std::string utf8_lossy(std::string_view bytes);

}  // namespace tavlo::framework
