/*
 * Answers a second start inside the process already running: a live main window is only brought
 * forward, otherwise a new one takes over the same label.
 */
#include "lib/second_instance.hpp"

#include "lib/tray.hpp"

namespace tavlo {

void handle_second_instance(framework::App& app, const std::vector<std::string>& /*args*/,
                            const std::string& /*cwd*/) {
  if (app.window(kMainWindowLabel) != nullptr) {
    show_main_window(app);
    return;
  }
  // Reusing the label lets later lookups, such as the one in show_main_window(), find the new
  // window.
  framework::WindowConfig config;
  config.label = std::string(kMainWindowLabel);
  config.page = std::string(kMainWindowPage);
  config.title = std::string(kMainWindowTitle);
  (void)app.create_window(config);
}

}  // namespace tavlo
