#include "lib/window_events.hpp"

#include <utility>

#include "lib/tray.hpp"

namespace tavlo {

using framework::WindowEventKind;

void handle_window_event(framework::App& app, framework::Window& window,
                         const framework::WindowEvent& event, const StopRingtone& stop_ringtone) {
  const auto& label = window.label();
  if (label == kMainWindowLabel) {
    if (event.kind != WindowEventKind::CloseRequested) return;
    if (event.prevent_close) event.prevent_close();
    const auto* tray = app.tray(kTrayId);
    if (tray != nullptr && tray->shown()) {
      // The window, its web view and its web client stay alive; the tray brings them back.
      (void)window.hide();
    } else {
      // Hidden with no icon to bring it back, the program would run on out of reach: closing
      // quits, as the tray's "quit" does.
      app.exit(0);
    }
  } else if (label == kPersonCallWindowLabel) {
    // A page that cannot come back cannot show the ringing call either.
    if (event.kind != WindowEventKind::CloseRequested && event.kind != WindowEventKind::Destroyed &&
        event.kind != WindowEventKind::PageLost) {
      return;
    }
    if (stop_ringtone) stop_ringtone();
  }
}

framework::WindowEventHook window_event_listener(StopRingtone stop_ringtone) {
  return [stop = std::move(stop_ringtone)](framework::App& app, framework::Window& window,
                                           const framework::WindowEvent& event) {
    handle_window_event(app, window, event, stop);
  };
}

}  // namespace tavlo
