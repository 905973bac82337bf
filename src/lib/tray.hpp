#pragma once

// The notification-area icon with its two-item menu, its handlers, and the routine that brings
// the main window to the front. While a host shows the icon, closing the main window only hides
// it (see window_events), so the tray is how the user gets it back or ends the program.

#include <string_view>

#include "framework/app.hpp"
#include "framework/tray.hpp"

namespace tavlo {

inline constexpr std::string_view kMainWindowLabel = "main";

inline constexpr std::string_view kTrayId = "tavlo-main";
inline constexpr std::string_view kTrayTooltip = "Tavlo";
inline constexpr std::string_view kTrayOpenItem = "open";
inline constexpr std::string_view kTrayOpenText = "Tavloni ochish";
inline constexpr std::string_view kTrayQuitItem = "quit";
inline constexpr std::string_view kTrayQuitText = "Chiqish";

// The tray as the setup hook builds it: the menu in display order, opening on a right click
// only, with the default window icon when the configuration has one.
[[nodiscard]] framework::TrayConfig tray_config(const framework::Context& context);

// The setup hook: builds the tray icon; its failure ends start-up.
[[nodiscard]] Result<void> setup_tray(framework::App& app);

// "open" shows the main window, "quit" ends the program with code 0; other ids do nothing.
void handle_tray_menu_event(framework::App& app, const framework::TrayMenuEvent& event);

// The release of the left button shows the main window; every other event does nothing (the
// right click opens the menu by itself).
void handle_tray_icon_event(framework::App& app, const framework::TrayIconEvent& event);

// Shows, unminimizes and focuses `main`, in that order, each step's failure ignored.
void show_main_window(framework::App& app);

}  // namespace tavlo
