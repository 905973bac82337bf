/*
 * Turns a page's request for a new window into a checked configuration and then into a window. The
 * request passes the grant check, the reading of its options and the duplicate-label check in that
 * order, and the window is created only after all three. Each refusal is sent through the
 * invocation's responder and ends the handling, so a request is answered once. The option reader
 * stops at the first bad value and touches no window itself.
 */
#include "framework/webview_commands.hpp"

#include <algorithm>
#include <cctype>
#include <optional>

#include "framework/app.hpp"
#include "framework/capabilities.hpp"
#include "framework/command_args.hpp"

namespace tavlo::framework {
namespace {

// Labels are measured in bytes and checked byte by byte. The cast matters: isalnum is undefined
// for a negative char other than EOF.
bool valid_label(std::string_view label) {
  if (label.empty() || label.size() > kMaxWindowLabelBytes) return false;
  return std::all_of(label.begin(), label.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-' || c == '_';
  });
}

// Only a path of the application's own origin: no scheme, no other host ("//host"), no
// backslash a URL parser could read as a slash, no control characters.
bool valid_page(std::string_view page) {
  if (page.empty() || page.size() > kMaxWindowPageBytes) return false;
  if (page.front() != '/' || page.starts_with("//")) return false;
  // Bytes from 0x80 up pass, so a path may hold raw UTF-8. Without the cast, a signed char would
  // make those bytes negative and refuse them as controls.
  return std::none_of(page.begin(), page.end(), [](char c) {
    return c == '\\' || static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
  });
}

bool valid_color(std::string_view color) {
  // Seven characters are the '#' and six hex digits, so the short form "#fff" and a form with
  // alpha are refused.
  if (color.size() != 7) return false;
  if (color.front() != '#') return false;
  return std::all_of(color.begin() + 1, color.end(),
                     [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; });
}

// A missing or null side gives an empty optional, which is success and lets the caller keep its
// default; a value that is present but wrong is an error.
Result<std::optional<double>> optional_side(const Json& options, std::string_view key,
                                            std::string_view command) {
  if (!options.contains(key) || options.at(key).is_null()) return std::optional<double>{};
  const double value = TRY(required_f64(options, key, command));
  // Written as a negated range so that NaN, for which every comparison is false, is refused as
  // well. Zero is refused and 16384 itself is accepted.
  if (!(value > 0 && value <= kMaxWindowSide)) return fail(std::string(kBadWindowSize));
  return std::optional<double>{value};
}

// Leaves `into` as it was when the flag is absent, so the default set in WindowConfig stands.
Result<void> read_flag(const Json& options, std::string_view key, std::string_view command,
                       bool& into) {
  const auto value = TRY(optional_bool(options, key, command));
  if (value) into = *value;
  return {};
}

}  // namespace

std::string duplicate_window_text(std::string_view label) {
  return "a window with the label `" + std::string(label) + "` already exists";
}

// Starts from a default WindowConfig and overwrites only what the options give. TRY returns the
// first error at once, so a caller gets either a fully checked configuration or none.
Result<WindowConfig> read_window_options(const Json& options, std::string_view command) {
  WindowConfig config;
  config.label = TRY(required_string(options, "label", command));
  if (!valid_label(config.label)) return fail(std::string(kBadWindowLabel));
  config.page = TRY(required_string(options, "url", command));
  if (!valid_page(config.page)) return fail(std::string(kBadWindowPage));
  if (auto title = TRY(optional_string(options, "title", command))) config.title = *title;
  const auto width = TRY(optional_side(options, "width", command));
  const auto height = TRY(optional_side(options, "height", command));
  if (width) config.inner_size.width = *width;
  if (height) config.inner_size.height = *height;
  const auto min_width = TRY(optional_side(options, "minWidth", command));
  const auto min_height = TRY(optional_side(options, "minHeight", command));
  // One minimum alone is enough: the other becomes 0, so minWidth 400 without minHeight gives 400
  // by 0. With neither, the default minimum is left alone.
  if (min_width || min_height) {
    config.min_inner_size = LogicalSize{min_width.value_or(0), min_height.value_or(0)};
  }
  TRY_VOID(read_flag(options, "center", command, config.center));
  TRY_VOID(read_flag(options, "resizable", command, config.resizable));
  TRY_VOID(read_flag(options, "visible", command, config.visible));
  TRY_VOID(read_flag(options, "focus", command, config.focus));
  TRY_VOID(read_flag(options, "fullscreen", command, config.fullscreen));
  TRY_VOID(read_flag(options, "alwaysOnTop", command, config.always_on_top));
  if (auto color = TRY(optional_string(options, "backgroundColor", command))) {
    if (!valid_color(*color)) return fail(std::string(kBadBackgroundColor));
    config.background_color = *color;
  }
  return config;
}

// Returns false only for a command that is not this plugin's. After that it returns true even on
// refusal, because the responder has already been given the answer.
bool WebviewCommandsPlugin::handle(App& app, const Invocation& invocation) {
  if (invocation.command != kCreateWebviewWindowCommand) return false;
  const auto& responder = invocation.responder;
  // The grants already keep this to the windows they name; the service holds to them on its own
  // too.
  const auto granted = authorize(app.context().capabilities,
                                 std::string(kPluginKeyPrefix) + std::string(kWebviewPluginName) +
                                     "|" + std::string(kCreateWebviewWindowCommand),
                                 invocation.window_label, /*local_page=*/true);
  if (!granted) {
    responder.reject(granted.error());
    return true;
  }
  const auto options = required_object(invocation.args, kWebviewOptionsArg, invocation.command);
  if (!options) {
    responder.reject(options.error());
    return true;
  }
  auto config = read_window_options(*options, invocation.command);
  if (!config) {
    responder.reject(config.error());
    return true;
  }
  // Labels identify windows in lookups, so a taken one is refused before creation is tried, with a
  // text that names the label.
  if (app.window(config->label) != nullptr) {
    responder.reject(duplicate_window_text(config->label));
    return true;
  }
  auto created = app.create_window(*config);
  if (!created) {
    responder.reject(created.error());
    return true;
  }
  // Reached only once the window has been created; the page gets back the label by which it can
  // address it.
  responder.resolve(Json{{"label", config->label}});
  return true;
}

}  // namespace tavlo::framework
