#pragma once

// The notification-area icon port: one icon with an id, a tooltip, an image and a fixed menu.
// Its clicks and menu choices come back as events on the event-loop thread.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "framework/config.hpp"
#include "framework/result.hpp"

namespace tavlo::framework {

class App;

struct TrayMenuItem {
  std::string id;
  std::string text;
  bool enabled = true;
  std::string accelerator;  // empty: none
};

enum class MenuOpensOn { RightClick, AnyClick };

struct TrayConfig {
  std::string id;
  std::string tooltip;
  std::optional<RgbaImage> icon;
  std::vector<TrayMenuItem> menu;  // in display order
  MenuOpensOn menu_opens_on = MenuOpensOn::RightClick;
};

enum class MouseButton { Left, Right, Middle };
enum class MouseButtonState { Down, Up };
enum class TrayIconEventKind { Click, DoubleClick, Enter, Move, Leave };

struct TrayIconEvent {
  TrayIconEventKind kind = TrayIconEventKind::Click;
  MouseButton button = MouseButton::Left;         // Click and DoubleClick only
  MouseButtonState state = MouseButtonState::Up;  // Click only
};

struct TrayMenuEvent {
  std::string id;  // the chosen item's id
};

// What the platform calls back with, on the event-loop thread.
struct TrayHandlers {
  std::function<void(const TrayMenuEvent&)> on_menu_event;
  std::function<void(const TrayIconEvent&)> on_icon_event;
};

// The same handlers as the application hands them out.
using TrayMenuHandler = std::function<void(App&, const TrayMenuEvent&)>;
using TrayIconHandler = std::function<void(App&, const TrayIconEvent&)>;

// A built tray icon; it is removed from the notification area when destroyed.
class Tray {
 public:
  virtual ~Tray() = default;
  [[nodiscard]] virtual const std::string& id() const = 0;
  // Whether a notification-area host shows the icon now. Hosts come and go while the program
  // runs (and many desktops have none): the answer follows them.
  [[nodiscard]] virtual bool shown() const = 0;
};

// Checks what every back-end relies on: an id, menu items with distinct non-empty ids, and an
// image whose pixels match its size.
[[nodiscard]] Result<void> validate_tray_config(const TrayConfig& config);

}  // namespace tavlo::framework
