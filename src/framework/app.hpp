#pragma once

// The application: builder, plugin registry, the shell's hooks and the event loop's lifecycle.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/context.hpp"
#include "framework/invocation.hpp"
#include "framework/page_message.hpp"
#include "framework/page_origin.hpp"
#include "framework/platform.hpp"
#include "framework/plugin.hpp"
#include "framework/quit_wait.hpp"
#include "framework/result.hpp"
#include "framework/tray.hpp"

namespace tavlo::framework {

class App;

using SetupHook = std::function<Result<void>(App&)>;
using WindowEventHook = std::function<void(App&, Window&, const WindowEvent&)>;
using AppCommandHandler = std::function<bool(App&, const Invocation&)>;

// The URL of an embedded page, e.g. "index.html" -> "tavlo://localhost/index.html".
[[nodiscard]] std::string app_url(std::string_view page);

class App {
 public:
  App(Context context, std::unique_ptr<Platform> platform,
      std::vector<std::unique_ptr<Plugin>> plugins, SetupHook setup, WindowEventHook on_event,
      AppCommandHandler on_command);
  App(const App&) = delete;
  App& operator=(const App&) = delete;
  ~App();

  [[nodiscard]] const Context& context() const { return context_; }
  [[nodiscard]] const AppConfig& config() const { return context_.config; }
  [[nodiscard]] Platform& platform() { return *platform_; }

  [[nodiscard]] Window* window(std::string_view label) { return platform_->window(label); }
  // Creates a web-view window on an embedded page; plugins see it before it is returned.
  Result<Window*> create_window(const WindowConfig& config);

  template <typename P>
  [[nodiscard]] P* plugin() {
    for (auto* plugin : all_plugins()) {
      if (auto* typed = dynamic_cast<P*>(plugin)) return typed;
    }
    return nullptr;
  }

  [[nodiscard]] std::vector<std::string_view> plugin_names() const {
    std::vector<std::string_view> names;
    for (const auto& plugin : plugins_) names.push_back(plugin->name());
    return names;
  }

  // Puts an icon in the notification area; it stays until the process ends. The handlers run on
  // the event-loop thread.
  Result<Tray*> create_tray(const TrayConfig& config, TrayMenuHandler on_menu_event,
                            TrayIconHandler on_icon_event);
  // The tray icon built with `id`; null when there is none.
  [[nodiscard]] const Tray* tray(std::string_view id) const;

  // Ends the event loop; the exit sequence runs and the process ends with `code`. Pages that
  // listen for the quit are told first and the loop ends once they answered or the wait ran out.
  void exit(int code);
  // A page's answer to the quit: its pending writes reached the shell.
  void page_ready_to_quit(std::string_view window_label);
  // The code the process will end with, once an exit was asked for.
  [[nodiscard]] std::optional<int> exit_code() const { return exit_code_; }

  // Runs the event loop until exit: creates the configured windows, runs the setup hook, then
  // dispatches events. Never returns.
  [[noreturn]] void run();

  // Reads one message a page posted and routes the call it makes (the platform's entry).
  void receive(PostedMessage message, const Responder& responder);
  // Routes one command call from a page: only the application's own pages reach anything, and a
  // "plugin:" key only what the calling window is granted.
  void dispatch(PageMessage message, const Responder& responder);
  // Decides a web view's navigation; a user's click on a link that leaves the application goes to
  // the opener as the page's own call would, through the calling window's grants.
  NavigationVerdict navigate(const NavigationRequest& request);

 private:
  friend class Builder;
  Result<void> initialize();
  void on_window_event(Window& window, const WindowEvent& event);
  [[noreturn]] void finish_exit();
  // The framework's own services first, then the registered plugins in their order.
  [[nodiscard]] std::vector<Plugin*> all_plugins() const;

  Context context_;
  std::unique_ptr<Platform> platform_;
  // The framework's own services ("window"); not counted among the registered plugins.
  std::vector<std::unique_ptr<Plugin>> core_;
  std::vector<std::unique_ptr<Plugin>> plugins_;
  std::vector<std::unique_ptr<Tray>> trays_;
  SetupHook setup_;
  WindowEventHook on_event_;
  AppCommandHandler on_command_;
  std::optional<FirstFrame> first_frame_;
  std::optional<int> exit_code_;
  QuitWait quit_wait_;
  bool exited_ = false;
};

class Builder {
 public:
  explicit Builder(std::function<std::unique_ptr<Platform>()> make_platform);

  Builder& plugin(std::unique_ptr<Plugin> plugin);
  Builder& setup(SetupHook hook);
  Builder& on_window_event(WindowEventHook hook);
  Builder& invoke_handler(AppCommandHandler handler);
  Builder& first_frame(FirstFrame frame);

  // Opens the platform and initialises the plugins in registration order.
  Result<std::unique_ptr<App>> build(Context context);

 private:
  std::function<std::unique_ptr<Platform>()> make_platform_;
  std::vector<std::unique_ptr<Plugin>> plugins_;
  SetupHook setup_;
  WindowEventHook on_event_;
  AppCommandHandler on_command_;
  std::optional<FirstFrame> first_frame_;
};

}  // namespace tavlo::framework
