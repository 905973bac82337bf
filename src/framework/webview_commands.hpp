#pragma once

// The framework's core "webview" service: the page of a window granted it opens other web-view
// windows on pages of the embedded web client.

#include <string>
#include <string_view>

#include "framework/config.hpp"
#include "framework/invocation.hpp"
#include "framework/plugin.hpp"
#include "framework/result.hpp"

namespace tavlo::framework {

inline constexpr std::string_view kWebviewPluginName = "webview";
inline constexpr std::string_view kCreateWebviewWindowCommand = "create_webview_window";
inline constexpr std::string_view kWebviewOptionsArg = "options";
inline constexpr std::size_t kMaxWindowLabelBytes = 64;
inline constexpr std::size_t kMaxWindowPageBytes = 4096;
inline constexpr double kMaxWindowSide = 16384;
inline constexpr std::string_view kBadWindowLabel =
    "a window label is 1 to 64 letters, digits, '-' or '_'";
inline constexpr std::string_view kBadWindowPage =
    "a window opens a page of the application: a path beginning with a single '/'";
inline constexpr std::string_view kBadWindowSize = "a window size is a positive number of pixels";
inline constexpr std::string_view kBadBackgroundColor = "a background colour is written #rrggbb";

// The duplicate-label refusal, e.g. "a window with the label `person-call` already exists".
[[nodiscard]] std::string duplicate_window_text(std::string_view label);

// Reads the page's window options: {label, url, title, width, height, minWidth, minHeight,
// center, resizable, visible, focus, fullscreen, alwaysOnTop, backgroundColor}. Everything but
// the label and the page is optional and keeps the framework's default.
[[nodiscard]] Result<WindowConfig> read_window_options(const Json& options,
                                                       std::string_view command);

class WebviewCommandsPlugin final : public Plugin {
 public:
  [[nodiscard]] std::string_view name() const override { return kWebviewPluginName; }
  bool handle(App& app, const Invocation& invocation) override;
};

}  // namespace tavlo::framework
