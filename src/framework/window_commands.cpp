/*
 * Lets a page drive native windows by command and tells it when its window changes shape. A
 * command is looked up in a table of actions, the target window is settled and checked against the
 * grants, and the action's result becomes the answer. Most table entries are small adapters
 * generated from a Window method or a WindowGeometry field. In the other direction, window events
 * update a remembered shape for each label, and a resize event reaches the page only when that
 * shape is new. A script for the page turns presses on marked elements into the same commands.
 */
#include "framework/window_commands.hpp"

#include <functional>
#include <optional>
#include <string>
#include <unordered_map>

#include "framework/app.hpp"
#include "framework/capabilities.hpp"
#include "framework/command_args.hpp"
#include "framework/page_bridge.hpp"

namespace tavlo::framework {
namespace {

// The click count in event.detail picks the command: 1 starts a drag, 2 toggles maximised, and
// higher counts are ignored. An element without the attribute yields null and one set to "false"
// fails both comparisons, so neither moves the window. A refused command is dropped silently by
// the empty catch.
constexpr std::string_view kDragRegionTemplate = R"JS((() => {
  const attribute = __ATTRIBUTE__;
  document.addEventListener("mousedown", (event) => {
    if (event.button !== 0 || event.detail > 2) return;
    // Only the marked element itself: a press on anything inside it (a button) is its own.
    const target = event.target;
    if (!(target instanceof Element)) return;
    const value = target.getAttribute(attribute);
    if (value !== "" && value !== "true") return;
    const shell = window.__TAVLO_SHELL__;
    if (!shell) return;
    // No text selection or focus change from a press that moves the window.
    event.preventDefault();
    const command = event.detail === 2 ? "internal_toggle_maximize" : "start_dragging";
    shell.invoke("plugin:window|" + command, {}).catch(() => {});
  });
})();)JS";

std::string refusal(std::string_view command) {
  return not_allowed_text(std::string(kPluginKeyPrefix) + std::string(kWindowPluginName) + "|" +
                          std::string(command));
}

using Action = std::function<Result<Json>(App&, Window&, const Json& args, std::string_view)>;

// Gives actions without a result of their own the common answer: null on success, the failure
// passed on otherwise.
Result<Json> done(const Result<void>& result) {
  if (!result) return result.failure();
  return Json(nullptr);
}

// The method is a template argument, so the lambda captures nothing and each table entry is bound
// to its method at compile time.
template <Result<void> (Window::*Method)()>
Action call() {
  return
      [](App&, Window& window, const Json&, std::string_view) { return done((window.*Method)()); };
}

// Reads a new geometry on each call, so the answer is the window's state at that moment rather
// than a remembered one.
template <bool WindowGeometry::*Field>
Action query() {
  return [](App&, Window& window, const Json&, std::string_view) -> Result<Json> {
    return Json(window.geometry().*Field);
  };
}

// The flag is required: when it is missing or not a boolean, TRY returns the error before the
// window is touched.
template <Result<void> (Window::*Method)(bool)>
Action set_flag() {
  return [](App&, Window& window, const Json& args, std::string_view command) -> Result<Json> {
    const bool value = TRY(required_bool(args, kWindowValueArg, command));
    return done((window.*Method)(value));
  };
}

// Decides from the window's current state, not from what the page believes, so a page with a stale
// view still gets the opposite of what is there.
Result<Json> toggle_maximize(App&, Window& window, const Json&, std::string_view) {
  return done(window.geometry().maximized ? window.unmaximize() : window.maximize());
}

Result<Json> request_user_attention(App&, Window& window, const Json& args,
                                    std::string_view command) {
  // A kind ("Critical", "Informational") asks for attention; null withdraws the request, which
  // the window's urgency hint does by itself once the window is focused.
  const auto kind = TRY(optional_string(args, kWindowValueArg, command));
  // An empty kind has two meanings, told apart by the key: present means null was passed and
  // nothing is done; absent falls through and asks for attention.
  if (!kind && args.contains(kWindowValueArg)) return Json(nullptr);
  return done(window.request_user_attention());
}

// Ignores the target window, though the handler must still have found and permitted one before
// this runs.
Result<Json> all_windows(App& app, Window&, const Json&, std::string_view) {
  Json labels = Json::array();
  for (auto* window : app.platform().windows()) labels.push_back(window->label());
  return labels;
}

// Built on the first call and shared from then on. The keys are views of string literals, which
// live as long as the program; a key made from a temporary string would dangle.
const std::unordered_map<std::string_view, Action>& actions() {
  static const std::unordered_map<std::string_view, Action> table{
      {"minimize", call<&Window::minimize>()},
      {"unminimize", call<&Window::unminimize>()},
      {"maximize", call<&Window::maximize>()},
      {"unmaximize", call<&Window::unmaximize>()},
      {"toggle_maximize", &toggle_maximize},
      {"internal_toggle_maximize", &toggle_maximize},
      {"show", call<&Window::show>()},
      {"hide", call<&Window::hide>()},
      {"set_focus", call<&Window::set_focus>()},
      {"close", call<&Window::close>()},
      {"destroy", call<&Window::destroy>()},
      {"start_dragging", call<&Window::start_dragging>()},
      {"request_user_attention", &request_user_attention},
      {"set_fullscreen", set_flag<&Window::set_fullscreen>()},
      {"set_always_on_top", set_flag<&Window::set_always_on_top>()},
      {"is_maximized", query<&WindowGeometry::maximized>()},
      {"is_minimized", query<&WindowGeometry::minimized>()},
      {"is_fullscreen", query<&WindowGeometry::fullscreen>()},
      {"is_visible", query<&WindowGeometry::visible>()},
      {"is_focused", query<&WindowGeometry::focused>()},
      {"is_decorated", query<&WindowGeometry::decorated>()},
      {"get_all_windows", &all_windows},
  };
  return table;
}

}  // namespace

std::string drag_region_script() {
  std::string script(kDragRegionTemplate);
  const std::string_view placeholder = "__ATTRIBUTE__";
  // dump() writes the attribute name as a quoted, escaped string, which the script can use as a
  // literal. The template must keep its placeholder: without it find gives npos and replace
  // throws.
  script.replace(script.find(placeholder), placeholder.size(),
                 Json(std::string(kDragRegionAttribute)).dump());
  return script;
}

// An unknown command returns false and is left unanswered; a known one is answered here, whether
// it succeeds or not, and returns true.
bool WindowCommandsPlugin::handle(App& app, const Invocation& invocation) {
  const auto found = actions().find(invocation.command);
  if (found == actions().end()) return false;
  const auto& responder = invocation.responder;
  auto label = optional_string(invocation.args, kWindowLabelArg, invocation.command);
  if (!label) {
    responder.reject(label.error());
    return true;
  }
  // The calling window unless the arguments name another one, which the grant of the calling
  // window does not cover by itself.
  const std::string target = label->value_or(invocation.window_label);
  // Permission is checked before the window is looked up, so a target that is not permitted gets
  // the same refusal whether or not it exists.
  if (!may_act_on(app.context().capabilities, invocation.window_label, target,
                  invocation.command)) {
    responder.reject(refusal(invocation.command));
    return true;
  }
  Window* window = app.window(target);
  if (window == nullptr) {
    responder.reject(std::string(kWindowNotFoundText));
    return true;
  }
  responder.answer(found->second(app, *window, invocation.args, invocation.command));
  return true;
}

void WindowCommandsPlugin::on_window_event(App& /*app*/, Window& window, const WindowEvent& event) {
  if (event.kind == WindowEventKind::Destroyed) {
    // Forgets the shape with the window, so a later window under the same label has its first
    // resize reported even if the size is the same.
    if (const auto found = shapes_.find(window.label()); found != shapes_.end()) {
      shapes_.erase(found);
    }
    return;
  }
  if (event.kind != WindowEventKind::Resized) return;
  const auto geometry = window.geometry();
  const Shape shape{geometry.width, geometry.height, geometry.maximized, geometry.fullscreen};
  // Inserts the shape if the label has none yet. The `added` flag lets that first one through,
  // since a new entry equals `shape` by construction. Later, 800 by 600 reported twice in a row
  // sends one event, while maximising sends another.
  auto [entry, added] = shapes_.try_emplace(window.label(), shape);
  if (!added && entry->second == shape) return;
  entry->second = shape;
  // The event carries null instead of the new size; a page that needs the state has to ask for it.
  window.evaluate_script(page_event_script(kWindowResizedEvent, nullptr));
}

}  // namespace tavlo::framework
