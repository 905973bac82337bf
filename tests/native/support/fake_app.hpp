#pragma once

// An application on the fake platform, built the way the program builds its own.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/app.hpp"
#include "support/fake_platform.hpp"
#include "support/test_identifier.hpp"

namespace tavlo::testing {

// The program's own grants and window reach, generated from config/capabilities/.
inline const framework::CapabilitySet& application_capabilities() {
  static const auto context = build_generated_context(generated_asset_descriptor());
  return context.capabilities;
}

struct FakeApp {
  std::unique_ptr<framework::App> app;
  FakePlatform* platform = nullptr;

  [[nodiscard]] FakeWindow* window(std::string_view label) const { return platform->fake(label); }
  // A window on the embedded page, created as the application creates its windows.
  FakeWindow* open(std::string_view label) const {
    framework::WindowConfig config;
    config.label = std::string(label);
    config.page = "index.html";
    auto created = app->create_window(config);
    return created ? platform->fake(label) : nullptr;
  }
  // The platform tells the application of an event on window `label`.
  void window_event(std::string_view label, framework::WindowEventKind kind) const {
    platform->setup.on_window_event(*window(label), {kind, {}});
  }
  // Calls plugin P's command as the page of window `caller` would, past the grants: "unknown" for
  // a command P does not handle, "unanswered" for one not answered before the call returns.
  template <typename P>
  framework::Reply invoke(std::string_view caller, std::string_view command,
                          framework::Json args) const {
    std::optional<framework::Reply> reply;
    const framework::Invocation invocation{
        std::string(command),
        std::move(args),
        std::string(caller),
        framework::Responder([&](framework::Reply r) { reply = std::move(r); }),
        {}};
    if (!app->plugin<P>()->handle(*app, invocation)) return Failure{"unknown"};
    return reply.value_or(framework::Reply(Failure{"unanswered"}));
  }
};

struct FakeAppOptions {
  std::vector<std::unique_ptr<framework::Plugin>> plugins;
  framework::WindowEventHook on_window_event;
  std::function<void(FakePlatform&)> tweak;  // adjusts the platform before the app is built
  framework::CapabilitySet capabilities;     // none unless a test takes the program's

  static FakeAppOptions platform(std::function<void(FakePlatform&)> tweak) {
    FakeAppOptions options;
    options.tweak = std::move(tweak);
    return options;
  }
  static FakeAppOptions listener(framework::WindowEventHook hook) {
    FakeAppOptions options;
    options.on_window_event = std::move(hook);
    return options;
  }
};

inline FakeApp make_fake_app(FakeAppOptions options = {}) {
  FakeApp made;
  framework::Builder builder([&made, tweak = options.tweak] {
    auto platform = std::make_unique<FakePlatform>();
    if (tweak) tweak(*platform);
    made.platform = platform.get();
    return platform;
  });
  for (auto& plugin : options.plugins) builder.plugin(std::move(plugin));
  builder.on_window_event(std::move(options.on_window_event));
  framework::Context context;
  context.config.identifier = std::string(kTestIdentifier);
  context.capabilities = options.capabilities;
  auto app = builder.build(std::move(context));
  if (app) made.app = std::move(app.value());
  return made;
}

}  // namespace tavlo::testing
