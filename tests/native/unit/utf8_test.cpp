// The one UTF-8 decoder: the vault refuses what it calls ill-formed, the asset protocol replaces
// it, so where a sequence ends and what it decodes to must hold for both.

#include "framework/utf8.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace tavlo {
namespace {

using framework::decode_utf8;

TEST(Utf8Decode, AcceptsWellFormedSequencesAndMeasuresTheMaximalSubpartOfOthers) {
  struct Case {
    std::string bytes;
    std::optional<char32_t> code_point;
    std::size_t length;
  };
  const Case cases[] = {
      {"A", U'A', 1},
      {std::string("\0", 1), U'\0', 1},
      {"\xC2\x80", 0x80, 2},
      {"\xDF\xBF", 0x7FF, 2},
      {"\xE0\xA0\x80", 0x800, 3},
      {"\xEF\xBF\xBF", 0xFFFF, 3},
      {"\xF0\x90\x80\x80", 0x10000, 4},
      {"\xF4\x8F\xBF\xBF", 0x10FFFF, 4},
      {"\xE2\x82\xAC!", 0x20AC, 3},  // only the first code point is taken
      // Overlong forms.
      {"\xC0\x80", std::nullopt, 1},
      {"\xC1\xBF", std::nullopt, 1},
      {"\xE0\x9F\xBF", std::nullopt, 1},
      {"\xF0\x8F\xBF\xBF", std::nullopt, 1},
      // Surrogates and values past U+10FFFF.
      {"\xED\xA0\x80", std::nullopt, 1},
      {"\xED\xBF\xBF", std::nullopt, 1},
      {"\xF4\x90\x80\x80", std::nullopt, 1},
      {"\xF5\x80\x80\x80", std::nullopt, 1},
      {"\xFF", std::nullopt, 1},
      // A continuation byte with no lead.
      {"\x80", std::nullopt, 1},
      // Cut short: the lead and the continuations that fit are one subpart.
      {"\xE2\x82", std::nullopt, 2},
      {"\xE2\x82"
       "A",
       std::nullopt, 2},
      {"\xF0\x9F\x98", std::nullopt, 3},
      {"\xF0\x9F\x98"
       "\xF0\x9F\x98\x80",
       std::nullopt, 3},
  };
  for (const auto& c : cases) {
    const auto decoded = decode_utf8(c.bytes);
    EXPECT_EQ(decoded.code_point, c.code_point) << ::testing::PrintToString(c.bytes);
    EXPECT_EQ(decoded.length, c.length) << ::testing::PrintToString(c.bytes);
  }
}

TEST(Utf8Encode, RoundTripsEveryLengthThroughTheDecoder) {
  for (const char32_t code_point : {U'\x7F', char32_t{0x80}, char32_t{0x7FF}, char32_t{0x800},
                                    char32_t{0xFFFD}, char32_t{0x10000}, char32_t{0x10FFFF}}) {
    std::string text;
    framework::append_utf8(text, code_point);
    const auto decoded = decode_utf8(text);
    EXPECT_EQ(decoded.code_point, code_point);
    EXPECT_EQ(decoded.length, text.size());
  }
}

TEST(Utf8Lossy, ReplacesEachMaximalSubpartOnce) {
  const std::string replacement(framework::kReplacementCharacter);
  struct Case {
    std::string bytes;
    std::string expected;
  };
  const Case cases[] = {
      {"", ""},
      {"plain \xC3\xB6", "plain \xC3\xB6"},
      {"a\xFF"
       "b",
       "a" + replacement + "b"},
      {"\xE2\x82"
       "A",
       replacement + "A"},
      {"\xF0\x9F\x98", replacement},
      {"\xED\xA0\x80", replacement + replacement + replacement},
      {"\xC0\xAF", replacement + replacement},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(framework::utf8_lossy(c.bytes), c.expected) << ::testing::PrintToString(c.bytes);
  }
}

}  // namespace
}  // namespace tavlo
