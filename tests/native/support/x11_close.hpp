#pragma once

// Asks a top-level X window to close the way a window manager's close button does: a
// WM_DELETE_WINDOW message. (No window manager runs under Xvfb, and xdotool has no such command.)

#include <string>

namespace tavlo::testing {

// `window` is the window id as xdotool prints it. False when the display or libX11 is missing.
bool request_window_close(const std::string& window);

}  // namespace tavlo::testing
