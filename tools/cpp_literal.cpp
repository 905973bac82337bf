#include "cpp_literal.hpp"

#include <algorithm>

namespace tavlo::tools {
namespace {

constexpr std::size_t kBytesPerLine = 96;

void append_escaped(std::string& out, std::uint8_t byte) {
  switch (byte) {
    case '"':
      out += "\\\"";
      return;
    case '\\':
      out += "\\\\";
      return;
    case '\n':
      out += "\\n";
      return;
    case '\t':
      out += "\\t";
      return;
    default:
      break;
  }
  // '?' is escaped so no sequence can read as a trigraph under older dialects.
  if (byte >= 0x20 && byte < 0x7F && byte != '?') {
    out += static_cast<char>(byte);
    return;
  }
  // Always three digits, so a following digit never joins the escape.
  out += '\\';
  out += static_cast<char>('0' + ((byte >> 6) & 7));
  out += static_cast<char>('0' + ((byte >> 3) & 7));
  out += static_cast<char>('0' + (byte & 7));
}

}  // namespace

std::string string_literal(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) append_escaped(out, static_cast<std::uint8_t>(c));
  out += '"';
  return out;
}

std::string bytes_literal(std::span<const std::uint8_t> bytes) {
  std::string out;
  out.reserve(bytes.size() * 3);
  if (bytes.empty()) return "\"\"";
  for (std::size_t i = 0; i < bytes.size(); i += kBytesPerLine) {
    out += "\n    \"";
    const auto end = std::min(bytes.size(), i + kBytesPerLine);
    for (std::size_t j = i; j < end; ++j) append_escaped(out, bytes[j]);
    out += '"';
  }
  return out;
}

}  // namespace tavlo::tools
