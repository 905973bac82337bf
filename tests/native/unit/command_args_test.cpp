/*
 * Pins how the argument readers take typed values out of a command's JSON arguments, and the exact
 * texts they refuse with. A parameterised suite feeds one boolean reader a run of wrong shapes,
 * while the plain tests cover the other readers, number ranges, null, absence and escaping. The
 * readers are called directly with literal JSON, so a reworded refusal fails an exact comparison.
 */
#include "framework/command_args.hpp"

#include <gtest/gtest.h>

#include <string>

namespace tavlo::framework {
namespace {

struct RefusalCase {
  // Becomes the suffix of the generated test's name, so it must be unique within the suite and
  // hold only letters, digits and underscores.
  const char* name;
  Json args;
  std::string expected;
};

class RequiredBoolRefusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(RequiredBoolRefusal, NamesTheKeyTheCommandAndTheReason) {
  const auto& c = GetParam();
  auto result = required_bool(c.args, "playing", "set_incoming_ringtone");
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), c.expected);
}

constexpr const char* kPrefix = "invalid args `playing` for command `set_incoming_ringtone`: ";

// A wrong kind is refused, not converted: the integer 1 does not pass for true. An array of
// arguments gets the same text as an empty object, and `Playing` does not stand in for `playing`,
// because keys are matched by exact case.
INSTANTIATE_TEST_SUITE_P(
    Cases, RequiredBoolRefusal,
    ::testing::Values(
        RefusalCase{
            "missing", Json::object(),
            std::string(kPrefix) + "command set_incoming_ringtone missing required key playing"},
        RefusalCase{
            "args_not_an_object", Json::array(),
            std::string(kPrefix) + "command set_incoming_ringtone missing required key playing"},
        RefusalCase{"string",
                    {{"playing", "yes"}},
                    std::string(kPrefix) + "invalid type: string \"yes\", expected a boolean"},
        RefusalCase{"integer",
                    {{"playing", 1}},
                    std::string(kPrefix) + "invalid type: integer `1`, expected a boolean"},
        RefusalCase{"null",
                    {{"playing", nullptr}},
                    std::string(kPrefix) + "invalid type: null, expected a boolean"},
        RefusalCase{"map",
                    {{"playing", Json::object()}},
                    std::string(kPrefix) + "invalid type: map, expected a boolean"},
        RefusalCase{"sequence",
                    {{"playing", Json::array({true})}},
                    std::string(kPrefix) + "invalid type: sequence, expected a boolean"},
        RefusalCase{
            "floating",
            {{"playing", 0.5}},
            std::string(kPrefix) + "invalid type: floating point `0.5`, expected a boolean"},
        RefusalCase{
            "case_differs",
            {{"Playing", true}},
            std::string(kPrefix) + "command set_incoming_ringtone missing required key playing"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CommandArgs, ReadsPresentValuesAndIgnoresExtraKeys) {
  // `serialized` holds text that happens to be JSON and must come back as text. The integer 7
  // satisfies the unsigned, signed and floating readers alike.
  const Json args = {{"playing", false}, {"serialized", "{\"a\":1}"}, {"n", 7}, {"extra", 1}};
  EXPECT_EQ(required_bool(args, "playing", "c").value(), false);
  EXPECT_EQ(required_string(args, "serialized", "c").value(), "{\"a\":1}");
  EXPECT_EQ(required_u64(args, "n", "c").value(), 7u);
  EXPECT_EQ(required_i64(args, "n", "c").value(), 7);
  EXPECT_EQ(required_f64(args, "n", "c").value(), 7.0);
}

TEST(CommandArgs, StringMismatchEchoesTheValueEscaped) {
  auto result = required_bool({{"k", "say \"hi\"\n"}}, "k", "c");
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(),
            "invalid args `k` for command `c`: invalid type: string \"say \\\"hi\\\"\\n\", "
            "expected a boolean");
}

TEST(CommandArgs, StringMismatchWithBrokenUtf8DoesNotThrow) {
  // The bytes ff and fe cannot occur in UTF-8, so only the kind of mismatch is asserted, not an
  // echo of the value.
  auto result = required_bool({{"k", std::string("\xff\xfe")}}, "k", "c");
  ASSERT_FALSE(result.ok());
  EXPECT_NE(result.error().find("invalid type: string"), std::string::npos);
}

TEST(CommandArgs, IntegersOutOfRangeAreInvalidValues) {
  // An integer outside the range is an invalid value, while 1.5 is an invalid type. The largest
  // unsigned 64-bit number, 18446744073709551615, does not fit the signed reader, whose maximum is
  // 9223372036854775807.
  EXPECT_EQ(required_u64({{"k", -1}}, "k", "c").error(),
            "invalid args `k` for command `c`: invalid value: integer `-1`, expected an unsigned "
            "integer");
  EXPECT_EQ(required_i64({{"k", 18446744073709551615ull}}, "k", "c").error(),
            "invalid args `k` for command `c`: invalid value: integer `18446744073709551615`, "
            "expected an integer");
  EXPECT_EQ(required_u64({{"k", 1.5}}, "k", "c").error(),
            "invalid args `k` for command `c`: invalid type: floating point `1.5`, expected an "
            "unsigned integer");
}

// Absence is a success holding nullopt, not an error. A value of the wrong kind is still refused,
// even though the argument is optional.
TEST(CommandArgs, OptionalArgumentsTakeMissingAndNullAsAbsent) {
  const Json args = {{"none", nullptr}, {"flag", true}, {"bad", "x"}};
  EXPECT_EQ(optional_bool(args, "missing", "c").value(), std::nullopt);
  EXPECT_EQ(optional_bool(args, "none", "c").value(), std::nullopt);
  EXPECT_EQ(optional_bool(args, "flag", "c").value(), true);
  EXPECT_EQ(optional_bool(args, "bad", "c").error(),
            "invalid args `bad` for command `c`: invalid type: string \"x\", expected a boolean");
}

// Presence of the key is what counts here: null passes, whereas the optional readers take it as
// absent.
TEST(CommandArgs, RequiredValueAcceptsNullButNotAbsence) {
  EXPECT_TRUE(required_value({{"k", nullptr}}, "k", "c").ok());
  EXPECT_EQ(required_value(Json::object(), "k", "c").error(),
            "invalid args `k` for command `c`: command c missing required key k");
}

TEST(CommandArgs, ObjectsAndArraysAreCheckedByKind) {
  EXPECT_TRUE(required_object({{"k", {{"a", 1}}}}, "k", "c").ok());
  EXPECT_EQ(required_object({{"k", Json::array()}}, "k", "c").error(),
            "invalid args `k` for command `c`: invalid type: sequence, expected a map");
  EXPECT_EQ(required_array({{"k", true}}, "k", "c").error(),
            "invalid args `k` for command `c`: invalid type: boolean `true`, expected a sequence");
}

}  // namespace
}  // namespace tavlo::framework
