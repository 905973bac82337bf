/*
 * Sends a window the WM_DELETE_WINDOW client message through libX11 functions looked up at run
 * time, and reports whether Xlib accepted the event for sending.
 */
#include "support/x11_close.hpp"

#include <X11/Xlib.h>
#include <dlfcn.h>

#include <cstdlib>

namespace tavlo::testing {

bool request_window_close(const std::string& window) {
  // Loaded at run time: the unit tests share this file and link no X library.
  void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
  if (x11 == nullptr) return false;
  const auto open_display = reinterpret_cast<Display* (*)(const char*)>(dlsym(x11, "XOpenDisplay"));
  const auto intern_atom =
      reinterpret_cast<Atom (*)(Display*, const char*, Bool)>(dlsym(x11, "XInternAtom"));
  const auto send_event =
      reinterpret_cast<Status (*)(Display*, Window, Bool, long, XEvent*)>(dlsym(x11, "XSendEvent"));
  const auto flush = reinterpret_cast<int (*)(Display*)>(dlsym(x11, "XFlush"));
  const auto close_display = reinterpret_cast<int (*)(Display*)>(dlsym(x11, "XCloseDisplay"));
  bool sent = false;
  // Every symbol must have been found before any is called; otherwise the result stays false.
  if (open_display && intern_atom && send_event && flush && close_display) {
    if (Display* display = open_display(nullptr)) {
      XEvent event{};
      event.xclient.type = ClientMessage;
      // The id is read as decimal; text that does not start with a number gives 0.
      event.xclient.window = std::strtoul(window.c_str(), nullptr, 10);
      event.xclient.message_type = intern_atom(display, "WM_PROTOCOLS", False);
      // Format 32 makes the data five longs, which is why data.l is filled below.
      event.xclient.format = 32;
      event.xclient.data.l[0] = static_cast<long>(intern_atom(display, "WM_DELETE_WINDOW", False));
      event.xclient.data.l[1] = CurrentTime;
      // A nonzero status means the event was encoded for sending, not that the window has closed,
      // so callers must wait for that separately.
      sent = send_event(display, event.xclient.window, False, NoEventMask, &event) != 0;
      flush(display);
      close_display(display);
    }
  }
  dlclose(x11);
  return sent;
}

}  // namespace tavlo::testing
