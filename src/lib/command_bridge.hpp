#pragma once

// The application's own commands, callable from every window: the session vault's three and the
// incoming-call ringtone switch. Each answers with a JSON value or a plain failure text. The
// vault's commands check their arguments at once and answer later, from the vault's worker, so
// the credential store never blocks the event loop.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "framework/app.hpp"
#include "framework/invocation.hpp"
#include "framework/result.hpp"
#include "lib/credential_store.hpp"
#include "lib/vault_worker.hpp"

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
  // Where the credential store's calls run, in the order the commands came.
  VaultWorker& vault;
  // The application identifier, which names the vault's entry.
  std::string identifier;
  std::function<Result<void>(bool playing)> set_incoming_ringtone;
};

// Answers a recognised invocation exactly once and returns true; returns false, answering
// nothing, for any other name (the framework then rejects it as not found). Names are matched
// exactly, case-sensitive.
[[nodiscard]] bool handle_command(const CommandServices& services,
                                  const framework::Invocation& invocation);

// The application's command handler, as the program installs it: the vault's entry is named
// after the calling application's identifier, and the vault's calls run on a worker the handler
// owns. `credentials` and `ringtone` must outlive it.
[[nodiscard]] framework::AppCommandHandler make_command_handler(CredentialStore& credentials,
                                                                ringtone::Ringtone& ringtone);

}  // namespace tavlo
