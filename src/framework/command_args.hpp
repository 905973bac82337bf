#pragma once

// Argument checking for every command the page can send, application or plugin: one place for the
// "invalid args" texts. Extra keys are ignored; a key that is present with the wrong type is
// refused with a description of the mismatch.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "framework/result.hpp"

namespace tavlo::framework {

using Json = nlohmann::json;

// "invalid args `KEY` for command `COMMAND`: REASON"
[[nodiscard]] std::string invalid_args_text(std::string_view key, std::string_view command,
                                            std::string_view reason);

// "command COMMAND missing required key KEY"
[[nodiscard]] std::string missing_key_reason(std::string_view key, std::string_view command);

// How a JSON value that is not of the expected kind is described, e.g.
// invalid type: string "yes", expected a boolean
[[nodiscard]] std::string type_mismatch_reason(const Json& value, std::string_view expected);

[[nodiscard]] Result<bool> required_bool(const Json& args, std::string_view key,
                                         std::string_view command);
[[nodiscard]] Result<std::string> required_string(const Json& args, std::string_view key,
                                                  std::string_view command);
[[nodiscard]] Result<std::uint64_t> required_u64(const Json& args, std::string_view key,
                                                 std::string_view command);
[[nodiscard]] Result<std::int64_t> required_i64(const Json& args, std::string_view key,
                                                std::string_view command);
[[nodiscard]] Result<double> required_f64(const Json& args, std::string_view key,
                                          std::string_view command);
// An object (map) argument, returned whole for the command to read further.
[[nodiscard]] Result<Json> required_object(const Json& args, std::string_view key,
                                           std::string_view command);
[[nodiscard]] Result<Json> required_array(const Json& args, std::string_view key,
                                          std::string_view command);
// Any JSON value, as long as the key is present (null included).
[[nodiscard]] Result<Json> required_value(const Json& args, std::string_view key,
                                          std::string_view command);

// Optional arguments: a missing key or null gives nullopt; any other mistyped value is refused.
[[nodiscard]] Result<std::optional<bool>> optional_bool(const Json& args, std::string_view key,
                                                        std::string_view command);
[[nodiscard]] Result<std::optional<std::string>> optional_string(const Json& args,
                                                                 std::string_view key,
                                                                 std::string_view command);
[[nodiscard]] Result<std::optional<std::uint64_t>> optional_u64(const Json& args,
                                                                std::string_view key,
                                                                std::string_view command);
[[nodiscard]] Result<std::optional<Json>> optional_object(const Json& args, std::string_view key,
                                                          std::string_view command);

}  // namespace tavlo::framework
