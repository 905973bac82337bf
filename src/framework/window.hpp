#pragma once

// The window port: what the framework and the shell's hooks may do with a native window.

#include <functional>
#include <string>

#include "framework/result.hpp"

namespace tavlo::framework {

struct LogicalPosition {
  double x = 0;
  double y = 0;
  bool operator==(const LogicalPosition&) const = default;
};

struct LogicalRect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
  [[nodiscard]] bool intersects(const LogicalRect& other) const {
    return x < other.x + other.width && other.x < x + width && y < other.y + other.height &&
           other.y < y + height;
  }
};

// What the window-state persistence reads and restores. Position and size are the window's
// normal (not maximised, not fullscreen) geometry, in logical pixels.
struct WindowGeometry {
  LogicalPosition position;
  double width = 0;
  double height = 0;
  bool maximized = false;
  bool minimized = false;
  bool visible = true;
  bool decorated = true;
  bool fullscreen = false;
  bool focused = false;
};

// PageGone: the window's page ended its engine process and a new page is being loaded; until it
// runs, nothing in the window answers. PageLost: the same past the restart budget; the window
// stays only to say so until it is closed.
enum class WindowEventKind {
  CloseRequested,
  Destroyed,
  PageGone,
  PageLost,
  Focused,
  Unfocused,
  Moved,
  Resized
};

struct WindowEvent {
  WindowEventKind kind;
  // Set for CloseRequested only: keeps the window open.
  std::function<void()> prevent_close;
};

class Window {
 public:
  virtual ~Window() = default;

  [[nodiscard]] virtual const std::string& label() const = 0;
  [[nodiscard]] virtual WindowGeometry geometry() const = 0;

  virtual Result<void> show() = 0;
  virtual Result<void> hide() = 0;
  virtual Result<void> set_focus() = 0;
  virtual Result<void> minimize() = 0;
  virtual Result<void> unminimize() = 0;
  virtual Result<void> maximize() = 0;
  virtual Result<void> unmaximize() = 0;
  virtual Result<void> set_fullscreen(bool fullscreen) = 0;
  virtual Result<void> set_decorations(bool decorated) = 0;
  virtual Result<void> set_always_on_top(bool on_top) = 0;
  virtual Result<void> set_position(LogicalPosition position) = 0;
  virtual Result<void> set_size(double width, double height) = 0;
  virtual Result<void> center() = 0;
  virtual Result<void> start_dragging() = 0;
  virtual Result<void> request_user_attention() = 0;
  // Asks to close: the close request event runs first and may prevent it.
  virtual Result<void> close() = 0;
  // Ends the window at once, without a close request.
  virtual Result<void> destroy() = 0;

  // Runs a script in the window's page (event delivery to the page).
  virtual void evaluate_script(const std::string& script) = 0;

  // Another window's page ended what this window's lost page held (its call): the window's
  // message may now say so, and not before.
  virtual void hold_settled() {}
};

}  // namespace tavlo::framework
