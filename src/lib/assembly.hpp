#pragma once

// Assembles the desktop application: plugins in their fixed order, the shell's hooks, the
// generated context from the start-up thread, then the event loop. Every outside dependency is a
// field, so tests can drive each start-up path.

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "framework/app.hpp"
#include "framework/context.hpp"
#include "framework/fetch_transport.hpp"
#include "framework/host_names.hpp"
#include "framework/http_client.hpp"
#include "framework/notifier.hpp"
#include "framework/platform.hpp"
#include "framework/single_instance.hpp"
#include "framework/system_opener.hpp"
#include "lib/startup_thread.hpp"

namespace tavlo {

inline constexpr std::string_view kBuildFailure = "failed to run Tavlo Desktop";
inline constexpr std::string_view kThreadFailure = "unable to create thread with 8MiB stack";
inline constexpr std::string_view kContextPanicked =
    "the generated application context panicked during creation";
// The call windows are neither restored from nor saved to the window state: each opens at the
// size and place its opener gives it.
inline constexpr std::array<std::string_view, 2> kWindowStateDenied = {"person-call", "group-call"};

// The deny list as the window-state persistence takes it.
[[nodiscard]] std::set<std::string> window_state_denylist();

struct Assembly {
  std::function<std::unique_ptr<framework::Platform>()> make_platform;
  StartupThreadSpawner spawn_startup_thread = spawn_and_join;
  std::function<framework::Context(const framework::AssetDescriptor&)> build_context;
  framework::AssetDescriptor assets;

  framework::SecondInstanceHandler on_second_instance;
  framework::SetupHook setup;
  framework::WindowEventHook on_window_event;
  framework::AppCommandHandler on_command;
  // What each window shows until its page paints.
  std::optional<framework::FirstFrame> first_frame;

  // Outside services of the plugins; empty ones leave the plugin without that service.
  std::shared_ptr<framework::HttpClient> http_client;
  std::shared_ptr<framework::FetchTransport> fetch_transport;
  std::shared_ptr<framework::SystemOpener> system_opener;
  std::shared_ptr<framework::HostNameEncoder> host_names;
  std::shared_ptr<framework::Notifier> notifier;
};

// Registers the plugins and hooks on a builder in the application's order.
[[nodiscard]] framework::Builder assemble(Assembly& assembly);

// Builds and runs the application; ends the process (exit code 101 on a start-up failure).
[[noreturn]] void run_with(Assembly assembly);

}  // namespace tavlo
