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
// JSON message {key, args}) and returns a promise of the JSON text of the answer, rejected with
// an Error whose message is the failure text.
[[nodiscard]] std::string page_bridge_script(std::string_view window_label, const OsDescription& os,
                                             std::string_view transport);

// The script that delivers an event to the page's listeners.
[[nodiscard]] std::string page_event_script(std::string_view event, const Json& payload);

}  // namespace tavlo::framework
