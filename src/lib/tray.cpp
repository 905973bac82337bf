/*
 * Builds the tray icon and turns its events into two actions, showing the main window or ending
 * the program. The menu ids set in the configuration are the ones the menu handler compares, so
 * both must change together. The menu and the icon share one routine for showing the window.
 */
#include "lib/tray.hpp"

#include <string>

namespace tavlo {

using framework::MouseButton;
using framework::MouseButtonState;
using framework::TrayIconEventKind;

framework::TrayConfig tray_config(const framework::Context& context) {
  framework::TrayConfig config;
  config.id = std::string(kTrayId);
  config.tooltip = std::string(kTrayTooltip);
  config.menu = {{std::string(kTrayOpenItem), std::string(kTrayOpenText), true, {}},
                 {std::string(kTrayQuitItem), std::string(kTrayQuitText), true, {}}};
  config.menu_opens_on = framework::MenuOpensOn::RightClick;
  // Without pixel data the configuration's icon keeps its default.
  if (!context.default_window_icon.rgba.empty()) config.icon = context.default_window_icon;
  return config;
}

Result<void> setup_tray(framework::App& app) {
  TRY_VOID(app.create_tray(tray_config(app.context()), &handle_tray_menu_event,
                           &handle_tray_icon_event));
  return {};
}

void handle_tray_menu_event(framework::App& app, const framework::TrayMenuEvent& event) {
  if (event.id == kTrayOpenItem) {
    show_main_window(app);
  } else if (event.id == kTrayQuitItem) {
    app.exit(0);
  }
}

void handle_tray_icon_event(framework::App& app, const framework::TrayIconEvent& event) {
  // A click is reported for press and release separately; testing for Up makes one click act once.
  if (event.kind == TrayIconEventKind::Click && event.button == MouseButton::Left &&
      event.state == MouseButtonState::Up) {
    show_main_window(app);
  }
}

void show_main_window(framework::App& app) {
  framework::Window* main = app.window(kMainWindowLabel);
  // The main window may be gone while the tray remains; the request is then dropped, as no window
  // is created here.
  if (main == nullptr) return;
  (void)main->show();
  (void)main->unminimize();
  (void)main->set_focus();
}

}  // namespace tavlo
