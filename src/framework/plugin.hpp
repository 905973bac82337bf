#pragma once

// A framework plugin: a named bundle of commands ("plugin:NAME|COMMAND"), page scripts and
// lifecycle hooks. Plugins are initialised in registration order while the application is built.

#include <string>
#include <string_view>

#include "framework/invocation.hpp"
#include "framework/result.hpp"
#include "framework/window.hpp"

namespace tavlo::framework {

class App;

class Plugin {
 public:
  virtual ~Plugin() = default;

  [[nodiscard]] virtual std::string_view name() const = 0;

  // Runs while the application is built, before any window exists.
  virtual Result<void> initialize(App& /*app*/) { return {}; }
  // A script added to every page of the application's origin, run at document start.
  [[nodiscard]] virtual std::string init_script() const { return {}; }
  virtual void on_window_created(App& /*app*/, Window& /*window*/) {}
  virtual void on_window_event(App& /*app*/, Window& /*window*/, const WindowEvent& /*event*/) {}
  // Runs once when the application exits, before the process ends.
  virtual void on_exit(App& /*app*/) {}

  // Handles "plugin:NAME|COMMAND"; false when the plugin has no such command.
  virtual bool handle(App& /*app*/, const Invocation& /*invocation*/) { return false; }
};

}  // namespace tavlo::framework
