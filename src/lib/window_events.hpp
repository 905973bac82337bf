#pragma once

// The window-event listener: keeps the main window alive when it is closed while a tray icon can
// bring it back, and stops the incoming-call ringtone when the one-to-one call window goes away.

#include <functional>
#include <string_view>

#include "framework/app.hpp"

namespace tavlo {

inline constexpr std::string_view kPersonCallWindowLabel = "person-call";

// Turns the incoming-call ringtone off; its failure is of no interest here.
using StopRingtone = std::function<void()>;

// A close request on `main` is prevented and the window hidden while a notification-area host
// shows the tray icon; with none, the request ends the program as the tray's "quit" does. A close
// request on, or the end of, `person-call` stops the ringtone. Every other event and window:
// nothing.
void handle_window_event(framework::App& app, framework::Window& window,
                         const framework::WindowEvent& event, const StopRingtone& stop_ringtone);

// The listener the application installs.
[[nodiscard]] framework::WindowEventHook window_event_listener(StopRingtone stop_ringtone);

}  // namespace tavlo
