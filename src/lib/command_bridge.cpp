#include "lib/command_bridge.hpp"

#include <utility>

#include "framework/command_args.hpp"
#include "lib/vault.hpp"
#include "ringtone/ringtone.hpp"

namespace tavlo {

namespace {

using framework::Json;
using framework::Reply;

Reply from(Result<void> result) {
  if (!result.ok()) return result.failure();
  return Json(nullptr);
}

Reply read_session(const CommandServices& services) {
  const auto entry = TRY(session_entry(services.credentials, services.identifier));
  auto session = TRY(entry.read());
  if (!session) return Json(nullptr);
  return Json(std::move(*session));
}

Reply write_session(const CommandServices& services, const Json& args) {
  const std::string serialized =
      TRY(framework::required_string(args, kSerializedArg, kWriteSessionCommand));
  if (serialized.size() > kSessionPayloadLimit) return fail(std::string(kSessionTooLargeText));
  const auto entry = TRY(session_entry(services.credentials, services.identifier));
  return from(entry.write(serialized));
}

Reply clear_session(const CommandServices& services) {
  const auto entry = TRY(session_entry(services.credentials, services.identifier));
  TRY_VOID(entry.remove());  // nothing stored counts as cleared
  return Json(nullptr);
}

Reply set_incoming_ringtone(const CommandServices& services, const Json& args) {
  const bool playing =
      TRY(framework::required_bool(args, kPlayingArg, kSetIncomingRingtoneCommand));
  return from(services.set_incoming_ringtone(playing));
}

}  // namespace

std::optional<Reply> run_command(const CommandServices& services, std::string_view name,
                                 const Json& args) {
  if (name == kReadSessionCommand) return read_session(services);
  if (name == kWriteSessionCommand) return write_session(services, args);
  if (name == kClearSessionCommand) return clear_session(services);
  if (name == kSetIncomingRingtoneCommand) return set_incoming_ringtone(services, args);
  return std::nullopt;
}

bool handle_command(const CommandServices& services, const framework::Invocation& invocation) {
  auto reply = run_command(services, invocation.command, invocation.args);
  if (!reply) return false;
  invocation.responder.answer(std::move(*reply));
  return true;
}

framework::CommandHandler make_command_handler(CommandServices services) {
  return [services = std::move(services)](const framework::Invocation& invocation) {
    return handle_command(services, invocation);
  };
}

framework::CommandHandler make_command_handler(std::string_view identifier,
                                               CredentialStore& credentials,
                                               ringtone::Ringtone& ringtone) {
  return make_command_handler(CommandServices{
      .credentials = credentials,
      .identifier = std::string(identifier),
      .set_incoming_ringtone =
          [&ringtone](bool playing) { return ringtone.set_incoming_ringtone(playing); },
  });
}

}  // namespace tavlo
