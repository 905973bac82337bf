#pragma once

// The one way JSON from outside the program (page messages, files, the network) becomes a value.
// Copying, printing and comparing a value recurse once per nesting level, so a document nested
// deep enough overflows the stack long after it parsed; such a document is refused before any
// value is built.

#include <cstddef>
#include <string>
#include <string_view>

#include "framework/invocation.hpp"
#include "framework/result.hpp"

namespace tavlo::framework {

// Arrays and objects open at once. Every document the program reads or is sent stays far below
// (page messages about 8, store files about 6, release records 3).
inline constexpr std::size_t kMaxJsonInputDepth = 64;

inline constexpr std::string_view kJsonInputInvalid = "not valid JSON";

// The deepest nesting of arrays and objects in `text`, counting brackets outside strings; stops
// counting once past `limit` (malformed text may give any count, the parser refuses it anyway).
[[nodiscard]] std::size_t json_nesting_depth(std::string_view text,
                                             std::size_t limit = kMaxJsonInputDepth);

// The refusal of a document that nests too deep.
[[nodiscard]] std::string json_input_too_deep_text();

// The value `text` holds; refused when it is not JSON or nests deeper than kMaxJsonInputDepth.
[[nodiscard]] Result<Json> parse_json_input(std::string_view text);

}  // namespace tavlo::framework
