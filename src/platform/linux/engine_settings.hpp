#pragma once

// How the shell configures the web engine itself, apart from its windows: the rendering path and
// the cache model. Kept apart so a bare web view (the window benchmark's floor) is configured
// exactly as the program configures its own.

#include <webkit2/webkit2.h>

#include <optional>

namespace tavlo::platform {

// The web views' rendering path for this machine; empty keeps the engine's default.
[[nodiscard]] std::optional<WebKitHardwareAccelerationPolicy> choose_rendering_policy();

// The context's settings shared by every web view of the program.
void configure_web_context(WebKitWebContext* context);

// A view's rendering path, as chosen once at start.
void apply_rendering_policy(WebKitSettings* settings,
                            std::optional<WebKitHardwareAccelerationPolicy> policy);

}  // namespace tavlo::platform
