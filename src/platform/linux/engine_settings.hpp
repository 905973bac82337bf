#pragma once

// How the shell configures the web engine itself, apart from its windows: the rendering path and
// the cache model. Kept apart so a bare web view (the window benchmark's floor) is configured
// exactly as the program configures its own.

#include <webkit2/webkit2.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/linux/gobject_ptr.hpp"

namespace tavlo::platform {

// The web views' rendering path for this machine; empty keeps the engine's default.
[[nodiscard]] std::optional<WebKitHardwareAccelerationPolicy> choose_rendering_policy();

// The context's settings shared by every web view of the program.
void configure_web_context(WebKitWebContext* context);

using ContentRulesPtr = GLibPtr<WebKitUserContentFilter, &webkit_user_content_filter_unref>;

// Where the compiled content rules are kept, under the engine's cache directory.
inline constexpr std::string_view kContentRulesDir = "content-rules";

// The engine's content rules for every page of the program: no hyperlink-auditing ping leaves
// (the engine's own switch for them is deprecated and no longer heeded). Compiled into
// `store_dir` in the background; `ready` gets them on the main loop, or null, with a line on
// standard error, when the engine cannot compile them.
using RulesReady = std::function<void(ContentRulesPtr)>;
void compile_content_rules(const std::string& store_dir, RulesReady ready);

// A view's rendering path, as chosen once at start.
void apply_rendering_policy(WebKitSettings* settings,
                            std::optional<WebKitHardwareAccelerationPolicy> policy);

}  // namespace tavlo::platform
