#pragma once

// ASCII letter case for protocol text (schemes, hosts, header and tag names): the C library's
// functions follow the locale, which must not change how a URL or a tag is read.

namespace tavlo::framework {

[[nodiscard]] constexpr char ascii_lower(char c) noexcept {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

[[nodiscard]] constexpr char ascii_upper(char c) noexcept {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

}  // namespace tavlo::framework
