/*
 * Reads typed values out of a command's JSON arguments and words the refusal when one is missing
 * or has the wrong type. Most public readers pair one of two templates with a converter: required
 * treats an absent key as a failure, optional turns an absent or null one into an empty result,
 * and the converter then checks the type. Failures are built through invalid, so they name the key
 * and the command in the same form. Results are copies and do not depend on the arguments
 * afterwards.
 */
#include "framework/command_args.hpp"

#include <limits>

namespace tavlo::framework {

namespace {

// These complete the phrase "expected ..." in the error texts, so each carries its article.
constexpr std::string_view kExpectBool = "a boolean";
constexpr std::string_view kExpectString = "a string";
constexpr std::string_view kExpectUnsigned = "an unsigned integer";
constexpr std::string_view kExpectInteger = "an integer";
constexpr std::string_view kExpectNumber = "a number";
constexpr std::string_view kExpectMap = "a map";
constexpr std::string_view kExpectSequence = "a sequence";

// The page's own value echoed back; dump() would throw on invalid UTF-8, so replace instead.
std::string quoted(const Json& value) {
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string describe(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null:
    case Json::value_t::discarded:
      return "null";
    case Json::value_t::boolean:
      return "boolean `" + quoted(value) + "`";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
      return "integer `" + quoted(value) + "`";
    case Json::value_t::number_float:
      return "floating point `" + quoted(value) + "`";
    case Json::value_t::string:
      // dump already puts a string in double quotes, so it gets no backticks.
      return "string " + quoted(value);
    case Json::value_t::array:
      // Arrays and objects are named by kind alone; their content is not echoed, which keeps the
      // message short.
      return "sequence";
    case Json::value_t::object:
      return "map";
    case Json::value_t::binary:
      return "bytes";
  }
  return "unknown value";
}

Failure invalid(std::string_view key, std::string_view command, std::string_view reason) {
  return fail(invalid_args_text(key, command, reason));
}

Failure mismatch(const Json& value, std::string_view key, std::string_view command,
                 std::string_view expected) {
  return invalid(key, command, type_mismatch_reason(value, expected));
}

// For a number of the right kind that does not fit: the reason reads "invalid value", where
// mismatch reads "invalid type". For -1 as unsigned it is "invalid value: integer `-1`, expected
// an unsigned integer".
Failure out_of_range(const Json& value, std::string_view key, std::string_view command,
                     std::string_view expected) {
  return invalid(key, command,
                 "invalid value: " + describe(value) + ", expected " + std::string(expected));
}

// The value under `key`, or nullptr when the key is absent (or the arguments are not an object).
const Json* find(const Json& args, std::string_view key) {
  if (!args.is_object()) return nullptr;
  auto it = args.find(key);
  return it == args.end() ? nullptr : &*it;
}

// The pointer refers into args and is valid only while args lives. Arguments that are not an
// object are reported as a missing key.
Result<const Json*> require(const Json& args, std::string_view key, std::string_view command) {
  const Json* value = find(args, key);
  if (value == nullptr) return invalid(key, command, missing_key_reason(key, command));
  return value;
}

Result<bool> as_bool(const Json& value, std::string_view key, std::string_view command) {
  if (!value.is_boolean()) return mismatch(value, key, command, kExpectBool);
  return value.get<bool>();
}

Result<std::string> as_string(const Json& value, std::string_view key, std::string_view command) {
  if (!value.is_string()) return mismatch(value, key, command, kExpectString);
  return value.get<std::string>();
}

// Floating-point input is refused even when whole: 5.0 gives "invalid type: floating point `5.0`,
// expected an unsigned integer".
Result<std::uint64_t> as_u64(const Json& value, std::string_view key, std::string_view command) {
  if (value.is_number_unsigned()) return value.get<std::uint64_t>();
  // Values built in code keep small non-negative numbers as signed.
  if (value.is_number_integer()) {
    // Unsigned storage was handled above, so the value fits a signed 64-bit integer here.
    const auto signed_value = value.get<std::int64_t>();
    if (signed_value < 0) return out_of_range(value, key, command, kExpectUnsigned);
    return static_cast<std::uint64_t>(signed_value);
  }
  return mismatch(value, key, command, kExpectUnsigned);
}

Result<std::int64_t> as_i64(const Json& value, std::string_view key, std::string_view command) {
  // The unsigned case must come first: is_number_integer is true for it as well, and reading
  // 9223372036854775808, one above the signed maximum, as std::int64_t would give a negative
  // number.
  if (value.is_number_unsigned()) {
    if (value.get<std::uint64_t>() >
        static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      return out_of_range(value, key, command, kExpectInteger);
    }
    return static_cast<std::int64_t>(value.get<std::uint64_t>());
  }
  if (value.is_number_integer()) return value.get<std::int64_t>();
  return mismatch(value, key, command, kExpectInteger);
}

// Integers are accepted too and converted; above 2^53 a double no longer holds each of them
// exactly.
Result<double> as_f64(const Json& value, std::string_view key, std::string_view command) {
  if (!value.is_number()) return mismatch(value, key, command, kExpectNumber);
  return value.get<double>();
}

Result<Json> as_object(const Json& value, std::string_view key, std::string_view command) {
  if (!value.is_object()) return mismatch(value, key, command, kExpectMap);
  return value;
}

Result<Json> as_array(const Json& value, std::string_view key, std::string_view command) {
  if (!value.is_array()) return mismatch(value, key, command, kExpectSequence);
  return value;
}

// A null value counts as present and goes to the converter, which refuses it as a type mismatch,
// e.g. "invalid type: null, expected a boolean".
template <typename T, typename Convert>
Result<T> required(const Json& args, std::string_view key, std::string_view command,
                   Convert convert) {
  const Json* value = TRY(require(args, key, command));
  return convert(*value, key, command);
}

// Only an absent or null value is forgiven; one of the wrong type still fails, so a page's mistake
// is not taken for an omitted argument.
template <typename T, typename Convert>
Result<std::optional<T>> optional(const Json& args, std::string_view key, std::string_view command,
                                  Convert convert) {
  const Json* value = find(args, key);
  if (value == nullptr || value->is_null()) return std::optional<T>{};
  return std::optional<T>{TRY(convert(*value, key, command))};
}

}  // namespace

// With key id, command open and the reason from missing_key_reason the text is "invalid args `id`
// for command `open`: command open missing required key id".
std::string invalid_args_text(std::string_view key, std::string_view command,
                              std::string_view reason) {
  std::string text = "invalid args `";
  text.append(key).append("` for command `").append(command).append("`: ").append(reason);
  return text;
}

std::string missing_key_reason(std::string_view key, std::string_view command) {
  std::string text = "command ";
  text.append(command).append(" missing required key ").append(key);
  return text;
}

std::string type_mismatch_reason(const Json& value, std::string_view expected) {
  return "invalid type: " + describe(value) + ", expected " + std::string(expected);
}

Result<bool> required_bool(const Json& args, std::string_view key, std::string_view command) {
  return required<bool>(args, key, command, as_bool);
}

Result<std::string> required_string(const Json& args, std::string_view key,
                                    std::string_view command) {
  return required<std::string>(args, key, command, as_string);
}

Result<std::uint64_t> required_u64(const Json& args, std::string_view key,
                                   std::string_view command) {
  return required<std::uint64_t>(args, key, command, as_u64);
}

Result<std::int64_t> required_i64(const Json& args, std::string_view key,
                                  std::string_view command) {
  return required<std::int64_t>(args, key, command, as_i64);
}

Result<double> required_f64(const Json& args, std::string_view key, std::string_view command) {
  return required<double>(args, key, command, as_f64);
}

Result<Json> required_object(const Json& args, std::string_view key, std::string_view command) {
  return required<Json>(args, key, command, as_object);
}

Result<Json> required_array(const Json& args, std::string_view key, std::string_view command) {
  return required<Json>(args, key, command, as_array);
}

// Has no converter, so a null stored under the key is returned as a value, unlike in the typed
// readers.
Result<Json> required_value(const Json& args, std::string_view key, std::string_view command) {
  const Json* value = TRY(require(args, key, command));
  return *value;
}

Result<std::optional<bool>> optional_bool(const Json& args, std::string_view key,
                                          std::string_view command) {
  return optional<bool>(args, key, command, as_bool);
}

Result<std::optional<std::string>> optional_string(const Json& args, std::string_view key,
                                                   std::string_view command) {
  return optional<std::string>(args, key, command, as_string);
}

Result<std::optional<std::uint64_t>> optional_u64(const Json& args, std::string_view key,
                                                  std::string_view command) {
  return optional<std::uint64_t>(args, key, command, as_u64);
}

// An empty object is a value here, distinct from the empty result of an absent key.
Result<std::optional<Json>> optional_object(const Json& args, std::string_view key,
                                            std::string_view command) {
  return optional<Json>(args, key, command, as_object);
}

}  // namespace tavlo::framework
