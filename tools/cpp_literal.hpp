#pragma once

// C++ source text for literal values in generated files.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace tavlo::tools {

// A quoted, escaped C++ string literal of `text`.
[[nodiscard]] std::string string_literal(std::string_view text);

// Adjacent string literals holding `bytes` exactly (octal escapes where needed), broken into
// lines; the array it initialises has one extra NUL at the end.
[[nodiscard]] std::string bytes_literal(std::span<const std::uint8_t> bytes);

}  // namespace tavlo::tools
