/*
 * Wires the application together and takes it from start-up into its event loop. The builder
 * receives the plugins and hooks first, then the start-up thread produces the context, and the
 * build joins the two. A failure at any of these stages goes to fatal with a text naming the
 * stage, and the later steps rely on fatal not returning.
 */
#include "lib/assembly.hpp"

#include <cstdio>
#include <string>
#include <utility>

#include "framework/fatal.hpp"
#include "framework/http_fetch.hpp"
#include "framework/notification.hpp"
#include "framework/opener.hpp"
#include "framework/os_info.hpp"
#include "framework/process.hpp"
#include "framework/store.hpp"
#include "framework/updater.hpp"
#include "framework/window_state.hpp"

namespace tavlo {

using framework::fatal;

std::set<std::string> window_state_denylist() {
  std::set<std::string> labels;
  for (const auto label : kWindowStateDenied) labels.emplace(label);
  return labels;
}

// Takes the services from the assembly without moving them out, because run_with goes on using the
// same object.
framework::Builder assemble(Assembly& assembly) {
  framework::Builder builder(assembly.make_platform);
  builder.plugin(std::make_unique<framework::SingleInstancePlugin>(assembly.on_second_instance))
      .plugin(std::make_unique<framework::WindowStatePlugin>(
          framework::WindowStateOptions{framework::kAllStateFlags, window_state_denylist(),
                                        std::string(framework::kWindowStateFile)}))
      .plugin(std::make_unique<framework::StorePlugin>())
      .plugin(std::make_unique<framework::OsInfoPlugin>())
      .plugin(std::make_unique<framework::NotificationPlugin>(assembly.notifier))
      .plugin(std::make_unique<framework::HttpFetchPlugin>(assembly.fetch_transport))
      .plugin(std::make_unique<framework::OpenerPlugin>(
          framework::LinkInterception::On, assembly.system_opener, assembly.host_names))
      .plugin(std::make_unique<framework::ProcessPlugin>())
      .plugin(std::make_unique<framework::UpdaterPlugin>(assembly.http_client));
  builder.setup(assembly.setup)
      .on_window_event(assembly.on_window_event)
      .invoke_handler(assembly.on_command);
  if (assembly.first_frame) builder.first_frame(*assembly.first_frame);
  return builder;
}

void run_with(Assembly assembly) {
  auto builder = assemble(assembly);

  // The lambda refers to the local assembly and the outcome is read right below, so a spawner has
  // to wait for its thread to end before it returns.
  auto outcome = assembly.spawn_startup_thread(kStartupThreadName, kStartupStackBytes, [&assembly] {
    return assembly.build_context(assembly.assets);
  });
  if (!outcome) fatal(std::string(kThreadFailure) + ": " + outcome.error());
  // Here the thread did run but produced no context. Its report, if there is one, is printed
  // first, since the fatal text is fixed and says nothing of the cause.
  if (!outcome->context) {
    if (!outcome->panic_report.empty()) {
      std::fprintf(stderr, "%s\n", outcome->panic_report.c_str());
    }
    fatal(kContextPanicked);
  }

  // The context is moved out, so outcome must not be used for it afterwards.
  auto app = builder.build(std::move(*outcome->context));
  if (!app) fatal(std::string(kBuildFailure) + ": " + app.error());
  (*app)->run();
}

}  // namespace tavlo
