#pragma once

// The application's own commands, callable from every window: the session vault's three and the
// incoming-call ringtone switch. Each answers with a JSON value or a plain failure text.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "framework/invocation.hpp"
#include "framework/result.hpp"
#include "lib/credential_store.hpp"

namespace tavlo {

namespace ringtone {
class Ringtone;
}

inline constexpr std::string_view kReadSessionCommand = "read_session";
inline constexpr std::string_view kWriteSessionCommand = "write_session";
inline constexpr std::string_view kClearSessionCommand = "clear_session";
inline constexpr std::string_view kSetIncomingRingtoneCommand = "set_incoming_ringtone";

inline constexpr std::string_view kSerializedArg = "serialized";
inline constexpr std::string_view kPlayingArg = "playing";

inline constexpr std::size_t kSessionPayloadLimit = 16384;  // UTF-8 bytes
inline constexpr std::string_view kSessionTooLargeText = "session payload is too large";

// What the commands act on, passed in so tests can give fakes.
struct CommandServices {
  CredentialStore& credentials;
  // The application identifier, which names the vault's entry.
  std::string identifier;
  std::function<Result<void>(bool playing)> set_incoming_ringtone;
};

// Runs the command `name` with `args`; nullopt when the name is not one of the application's
// commands (matched exactly, case-sensitive).
[[nodiscard]] std::optional<framework::Reply> run_command(const CommandServices& services,
                                                          std::string_view name,
                                                          const framework::Json& args);

// Answers a recognised invocation exactly once and returns true; returns false, answering
// nothing, for any other name (the framework then rejects it as not found).
[[nodiscard]] bool handle_command(const CommandServices& services,
                                  const framework::Invocation& invocation);

[[nodiscard]] framework::CommandHandler make_command_handler(CommandServices services);

// The handler the application installs. `credentials` and `ringtone` must outlive it.
[[nodiscard]] framework::CommandHandler make_command_handler(std::string_view identifier,
                                                             CredentialStore& credentials,
                                                             ringtone::Ringtone& ringtone);

}  // namespace tavlo
