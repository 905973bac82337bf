#pragma once

// The windowing port: the event loop, windows with their web views, the application's own URL
// scheme and the page-to-shell channel. src/platform/<os>/ implements it; tests use a fake.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/automation.hpp"
#include "framework/config.hpp"
#include "framework/first_frame.hpp"
#include "framework/instance_lock.hpp"
#include "framework/invocation.hpp"
#include "framework/navigation.hpp"
#include "framework/page_message.hpp"
#include "framework/page_permissions.hpp"
#include "framework/result.hpp"
#include "framework/rgba_image.hpp"
#include "framework/tray.hpp"
#include "framework/window.hpp"

namespace tavlo::framework {

// One answer of the application's URL scheme.
struct SchemeResponse {
  int status = 200;
  std::string mime_type;
  std::vector<std::pair<std::string, std::string>> headers;
  std::vector<std::uint8_t> body;
};

// A request from a page for `path` under the application's origin.
using SchemeHandler = std::function<SchemeResponse(std::string_view path)>;

// Every message a page posts goes here as it came; the framework reads, checks and answers it.
using MessageHandler = std::function<void(PostedMessage, Responder)>;
// Answers what a page asks the web view for (camera, microphone, notifications).
using PermissionHandler = std::function<PermissionAnswer(const PermissionRequest&)>;

// Decides every navigation and new-window request of a web view; the view goes on only with Load.
using NavigationHandler = std::function<NavigationVerdict(const NavigationRequest&)>;

using WindowEventSink = std::function<void(Window&, const WindowEvent&)>;

struct PlatformSetup {
  std::string scheme;  // e.g. "tavlo": pages load from scheme + "://localhost/"
  SchemeHandler serve;
  MessageHandler on_message;
  PermissionHandler on_permission_request;
  NavigationHandler on_navigation;
  WindowEventSink on_window_event;
  // The session asks the process to end (a termination signal): exit cleanly, saving state.
  std::function<void()> on_terminate;
  // Scripts run at document start of every page of the application's own origin.
  std::vector<std::string> init_scripts;
  std::string application_id;
  // Off unless the program was started with the automation switch. When on, a WebDriver session
  // drives the web view of `automation_window`, and is told the application's name and version.
  Automation automation = Automation::Off;
  std::string automation_window;
  std::string application_name;
  SemanticVersion application_version;
  // Drawn in every web window until its page paints; none leaves the window blank meanwhile.
  std::optional<FirstFrame> first_frame;
  // Its image at each scale the build drew it; none: the frame goes without its image.
  std::vector<AssetRaster> first_frame_image;
};

class Platform {
 public:
  virtual ~Platform() = default;

  // Opens the display and prepares the web view engine; a failure means the application cannot
  // be built.
  virtual Result<void> init(PlatformSetup setup) = 0;

  // Creates the window with its web view on the page `url`.
  virtual Result<Window*> create_window(const WindowConfig& config, std::string_view url) = 0;
  [[nodiscard]] virtual Window* window(std::string_view label) = 0;
  [[nodiscard]] virtual std::vector<Window*> windows() = 0;

  [[nodiscard]] virtual std::vector<LogicalRect> monitor_areas() = 0;

  // Runs the event loop until quit() is called.
  virtual void run() = 0;
  virtual void quit() = 0;
  // Runs a task on the event-loop thread.
  virtual void post(std::function<void()> task) = 0;
  // Runs a task on the event-loop thread once `delay` has passed (if the loop still runs then).
  virtual void post_after(std::chrono::milliseconds delay, std::function<void()> task) = 0;

  // Shows a blocking error dialog (used before a fatal start-up failure the user must see).
  virtual void show_error_dialog(std::string_view title, std::string_view text) = 0;

  // Puts an icon in the notification area. A session without a notification-area host is not a
  // failure: the icon is built and waits for one.
  [[nodiscard]] virtual Result<std::unique_ptr<Tray>> create_tray(const TrayConfig& config,
                                                                  TrayHandlers handlers) = 0;
  // The single-instance lock and hand-off channel; null where the system has none.
  [[nodiscard]] virtual std::unique_ptr<InstanceLock> create_instance_lock() = 0;
  // This process's command line, the program path first.
  [[nodiscard]] virtual std::vector<std::string> command_line() = 0;
};

}  // namespace tavlo::framework

namespace tavlo::framework {

// The operating system's implementation (src/platform/<os>/).
[[nodiscard]] std::unique_ptr<Platform> create_default_platform();

}  // namespace tavlo::framework
