#pragma once

// The script every page of the application's origin gets at document start: one frozen global,
// window.__TAVLO_SHELL__ = { invoke(key, args), listen(event, handler), windowLabel, os }.

#include <string>
#include <string_view>

#include "framework/invocation.hpp"

namespace tavlo::framework {

struct OsDescription {
  std::string platform;  // e.g. "linux"
  std::string arch;      // e.g. "x86_64"
  std::string family;    // "unix" or "windows"
  std::string version;
};

// `transport` is a JavaScript expression evaluating to a function that takes one string (the
// JSON message {secret, key, args}) and returns a promise of the JSON text of the answer,
// rejected with an Error whose message is the failure text. `secret` (new_page_secret) is known
// only to this script, kept where no other script reads it, and sent with every message: the
// engine exposes the message handler to every frame of the page and does not say which one
// posted, so the secret is what tells the application's own top frame from any other sender.
[[nodiscard]] std::string page_bridge_script(std::string_view window_label, const OsDescription& os,
                                             std::string_view transport, std::string_view secret);

// A fresh secret for one web view's bridge script: 32 random bytes as hexadecimal text.
[[nodiscard]] std::string new_page_secret();

// Whether a message's `given` secret is the web view's `expected` one; an empty expected secret
// admits nothing. Compared in constant time.
[[nodiscard]] bool page_secret_matches(std::string_view expected, std::string_view given);

// The script that delivers an event to the page's listeners.
[[nodiscard]] std::string page_event_script(std::string_view event, const Json& payload);

}  // namespace tavlo::framework
