/*
 * Connects the page's session and ringtone commands to the credential store and the ringtone.
 * Session commands check their input on the calling thread and hand the store access to the
 * vault's worker, which answers later through the responder; the ringtone command is answered at
 * once. An early failure comes back as a Result and is answered by handle_command, so a command
 * gets its answer from one side or the other, not both.
 */
#include "lib/command_bridge.hpp"

#include <memory>
#include <utility>

#include "framework/command_args.hpp"
#include "lib/vault.hpp"
#include "ringtone/ringtone.hpp"

namespace tavlo {

namespace {

using framework::Json;
using framework::Reply;
using framework::Responder;

// Turns a result without a value into a reply: success becomes null, a failure is passed on.
Reply from(const Result<void>& result) {
  if (!result.ok()) return result.failure();
  return Json(nullptr);
}

// Checks what needs no store at once; the store's call itself runs on the vault's worker.
Result<void> read_session(const CommandServices& services, const Responder& responder) {
  const auto entry = TRY(session_entry(services.credentials, services.identifier));
  // The task holds its own entry rather than a reference to services, which is a local of the
  // handler and may be gone when the worker gets to it.
  services.vault.submit(
      [entry](Cancellation& cancellation) -> Reply {
        auto session = TRY(entry.read(cancellation));
        // No stored session is a successful null, which the page can tell from a failed read.
        if (!session) return Json(nullptr);
        return Json(std::move(*session));
      },
      responder);
  return {};
}

Result<void> write_session(const CommandServices& services, const Json& args,
                           const Responder& responder) {
  std::string serialized =
      TRY(framework::required_string(args, kSerializedArg, kWriteSessionCommand));
  // Counts bytes and comes before the submit, so an oversized session does not reach the worker
  // and the stored one stays.
  if (serialized.size() > kSessionPayloadLimit) return fail(std::string(kSessionTooLargeText));
  const auto entry = TRY(session_entry(services.credentials, services.identifier));
  services.vault.submit(
      [entry, serialized = std::move(serialized)](Cancellation& cancellation) -> Reply {
        return from(entry.write(serialized, cancellation));
      },
      responder);
  return {};
}

Result<void> clear_session(const CommandServices& services, const Responder& responder) {
  const auto entry = TRY(session_entry(services.credentials, services.identifier));
  services.vault.submit(
      [entry](Cancellation& cancellation) -> Reply {
        TRY_VOID(entry.remove(cancellation));  // nothing stored counts as cleared
        return Json(nullptr);
      },
      responder);
  return {};
}

Reply set_incoming_ringtone(const CommandServices& services, const Json& args) {
  const bool playing =
      TRY(framework::required_bool(args, kPlayingArg, kSetIncomingRingtoneCommand));
  return from(services.set_incoming_ringtone(playing));
}

}  // namespace

bool handle_command(const CommandServices& services, const framework::Invocation& invocation) {
  const auto& name = invocation.command;
  const auto& responder = invocation.responder;
  // A vault command that got as far as its worker is answered from there.
  const auto queued_or_refused = [&](const Result<void>& queued) {
    // Success only means the task was queued, so nothing is answered here. True is returned in
    // both cases, as the command is taken either way.
    if (!queued.ok()) responder.answer(queued.failure());
    return true;
  };
  if (name == kReadSessionCommand) return queued_or_refused(read_session(services, responder));
  if (name == kWriteSessionCommand) {
    return queued_or_refused(write_session(services, invocation.args, responder));
  }
  if (name == kClearSessionCommand) return queued_or_refused(clear_session(services, responder));
  if (name == kSetIncomingRingtoneCommand) {
    responder.answer(set_incoming_ringtone(services, invocation.args));
    return true;
  }
  // An unknown command is left unanswered, and false lets the caller deal with it.
  return false;
}

framework::AppCommandHandler make_command_handler(CredentialStore& credentials,
                                                  ringtone::Ringtone& ringtone) {
  // Shared ownership lets copies of the returned handler use one worker, which lives as long as
  // the last copy. The credentials and the ringtone are captured by reference and must outlive the
  // handler.
  auto vault = std::make_shared<VaultWorker>();
  return [vault, &credentials, &ringtone](framework::App& app,
                                          const framework::Invocation& invocation) {
    // Built anew for each call and made mostly of references, so it must not be kept beyond the
    // call.
    const CommandServices services{
        .credentials = credentials,
        .vault = *vault,
        .identifier = app.config().identifier,
        .set_incoming_ringtone =
            [&ringtone](bool playing) { return ringtone.set_incoming_ringtone(playing); },
    };
    return handle_command(services, invocation);
  };
}

}  // namespace tavlo
