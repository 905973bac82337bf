/*
 * Measures bracket depth in a plain scan first and parses only text that passes, so no value is
 * built from text beyond the limit.
 */
#include "framework/json_input.hpp"

namespace tavlo::framework {

std::string json_input_too_deep_text() {
  return "JSON nested deeper than " + std::to_string(kMaxJsonInputDepth) + " levels";
}

std::size_t json_nesting_depth(std::string_view text, std::size_t limit) {
  std::size_t depth = 0;
  std::size_t deepest = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      if (c == '\\') {
        ++i;  // the escaped character cannot end the string
      } else if (c == '"') {
        in_string = false;
      }
      continue;
    }
    switch (c) {
      case '"':
        in_string = true;
        break;
      case '[':
      case '{':
        // With the limit at 64, the 65th open bracket returns 65 at once, which the caller's
        // greater-than test refuses; exactly 64 levels pass.
        if (++depth > deepest) {
          deepest = depth;
          if (deepest > limit) return deepest;
        }
        break;
      case ']':
      case '}':
        // The depth is unsigned, so a stray closing bracket must not take it below zero.
        if (depth > 0) --depth;
        break;
      default:
        break;
    }
  }
  return deepest;
}

Result<Json> parse_json_input(std::string_view text) {
  if (json_nesting_depth(text) > kMaxJsonInputDepth) return fail(json_input_too_deep_text());
  auto value = Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
  if (value.is_discarded()) return fail(std::string(kJsonInputInvalid));
  return value;
}

}  // namespace tavlo::framework
