/*
 * Builds the scripts that join a page to the shell, and makes and compares the secret they carry.
 * The bridge script puts the secret at the head of each message it posts and installs the emit
 * function. The event script calls that function, which hands the payload to the handlers
 * registered through listen; on a page where the bridge has not run, it does nothing.
 */
#include "framework/page_bridge.hpp"

#include <sodium.h>

#include <array>
#include <cstdint>

namespace tavlo::framework {
namespace {

// The message head must keep "secret" first and a comma right after its value, since
// sent_by_bridge matches exactly that prefix. Emit walks a copy of the handler set, so a handler
// may unsubscribe while it runs, and rethrows a handler's error from a timer so that the remaining
// handlers still get the event.
constexpr std::string_view kBridgeTemplate = R"JS((() => {
  if (window.__TAVLO_SHELL__) return;
  // Everything the secret passes through is taken before any page script runs, and the message is
  // joined from primitive strings: no later change to a prototype or global of the page (toJSON,
  // postMessage) is ever handed the secret.
  const transport = (__TRANSPORT__);
  const stringify = JSON.stringify;
  const head = '{"secret":' + stringify(__SECRET__) + ',"key":';
  const post = (key, args) => {
    const body = stringify(args);
    return transport(head + stringify(key) + (body === undefined ? "" : ',"args":' + body) + "}");
  };
  const listeners = new Map();
  const tell = (command, args) => {
    post("plugin:event|" + command, args).catch(() => {});
  };
  // A new page: nothing the page before it listened for holds any more.
  tell("unlisten", { all: true });
  const emit = (event, payload) => {
    const handlers = listeners.get(event);
    if (!handlers) return;
    for (const handler of [...handlers]) {
      try { handler({ event, payload }); } catch (error) { setTimeout(() => { throw error; }); }
    }
  };
  Object.defineProperty(window, "__TAVLO_SHELL_EMIT__", { value: emit });
  const shell = Object.freeze({
    invoke(key, args) {
      let sent;
      try {
        sent = post(String(key), args === undefined ? {} : args);
      } catch (error) {
        return Promise.reject(String(error && error.message ? error.message : error));
      }
      return sent.then(
        (text) => (text === undefined || text === null ? null : JSON.parse(text)),
        (error) => { throw error && typeof error.message === "string" ? error.message : String(error); },
      );
    },
    listen(event, handler) {
      const name = String(event);
      if (!listeners.has(name)) listeners.set(name, new Set());
      const handlers = listeners.get(name);
      // The shell learns which events the page waits for: some it holds back for the page.
      if (handlers.size === 0) tell("listen", { event: name });
      handlers.add(handler);
      return () => {
        if (!handlers.delete(handler) || handlers.size > 0) return;
        tell("unlisten", { event: name });
      };
    },
    windowLabel: __LABEL__,
    os: Object.freeze(__OS__),
  });
  Object.defineProperty(window, "__TAVLO_SHELL__", { value: shell, enumerable: true });
})();)JS";

// Fills the first occurrence only, and leaves the text alone when there is none.
void replace(std::string& text, std::string_view placeholder, std::string_view value) {
  const auto at = text.find(placeholder);
  if (at != std::string::npos) text.replace(at, placeholder.size(), value);
}

}  // namespace

std::string page_bridge_script(std::string_view window_label, const OsDescription& os,
                               std::string_view transport, std::string_view secret) {
  std::string script(kBridgeTemplate);
  const Json os_json = {
      {"platform", os.platform}, {"arch", os.arch}, {"family", os.family}, {"version", os.version}};
  // Each search starts at the top of the script, text already inserted included, so no value may
  // contain the name of a placeholder filled after it. The transport goes in raw because it is an
  // expression; the others are dumped as JSON, which quotes and escapes them into JavaScript
  // literals.
  replace(script, "__TRANSPORT__", transport);
  replace(script, "__SECRET__", Json(std::string(secret)).dump());
  replace(script, "__LABEL__", Json(std::string(window_label)).dump());
  replace(script, "__OS__", os_json.dump());
  return script;
}

std::string new_page_secret() {
  constexpr std::size_t kSecretBytes = 32;
  // No secret admits no message at all (page_secret_matches).
  if (sodium_init() < 0) return {};
  std::array<std::uint8_t, kSecretBytes> bytes{};
  randombytes_buf(bytes.data(), bytes.size());
  // sodium_bin2hex also writes a terminating NUL, so 32 bytes need 65 characters; pop_back then
  // leaves the 64 digits.
  std::string text(kSecretBytes * 2 + 1, '\0');
  sodium_bin2hex(text.data(), text.size(), bytes.data(), bytes.size());
  text.pop_back();
  return text;
}

// sodium_memcmp reads the same number of bytes from both sides, so the sizes must be equal before
// it is called.
bool page_secret_matches(std::string_view expected, std::string_view given) {
  return !expected.empty() && expected.size() == given.size() &&
         sodium_memcmp(expected.data(), given.data(), expected.size()) == 0;
}

// Invalid UTF-8 in the payload is replaced rather than making dump throw; the event name is dumped
// strictly and would throw.
std::string page_event_script(std::string_view event, const Json& payload) {
  return "window.__TAVLO_SHELL_EMIT__ && window.__TAVLO_SHELL_EMIT__(" +
         Json(std::string(event)).dump() + ", " +
         payload.dump(-1, ' ', false, Json::error_handler_t::replace) + ");";
}

}  // namespace tavlo::framework
