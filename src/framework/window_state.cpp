/*
 * Carries window geometry between runs through one map, states_, keyed by window label.
 * Initialization fills the map from the file, and a newly created window is given its entry after
 * that entry has been fitted to the present monitors. A close request updates the entry of that
 * window; exit and the save command update those of all open windows and then write the whole map.
 * Values are checked both on the way in and on the way out, so a damaged file or an odd geometry
 * reading does not reach a window.
 */
#include "framework/window_state.hpp"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <optional>

#include "framework/app.hpp"
#include "framework/app_paths.hpp"
#include "framework/command_args.hpp"
#include "framework/json_input.hpp"

namespace tavlo::framework {
namespace {

bool has(std::uint32_t flags, StateFlag flag) {
  return (flags & static_cast<std::uint32_t>(flag)) != 0;
}

// The limit is inclusive and applies to both signs, so -32767 passes; NaN and the infinities do
// not.
bool coordinate(double value) {
  return std::isfinite(value) && std::abs(value) <= kMaxWindowCoordinate;
}

// Area shared by two rectangles. With a spanning x 0 to 800 and b spanning 700 to 1700, w is 800 -
// 700 = 100. Both sides must be positive before multiplying: rectangles apart in both directions
// give two negative numbers whose product would look like an area. Touching edges give 0.
double overlap(const LogicalRect& a, const LogicalRect& b) {
  const double w = std::min(a.x + a.width, b.x + b.width) - std::max(a.x, b.x);
  const double h = std::min(a.y + a.height, b.y + b.height) - std::max(a.y, b.y);
  return w > 0 && h > 0 ? w * h : 0;
}

}  // namespace

// Position may be negative, as it is on a monitor left of or above the main one; size may not.
bool plausible(const SavedWindowState& state) {
  return coordinate(state.width) && coordinate(state.height) && coordinate(state.x) &&
         coordinate(state.y) && state.width > 0 && state.height > 0;
}

FittedWindowState fit_to_monitors(const SavedWindowState& state,
                                  const std::vector<LogicalRect>& monitors) {
  const auto usable = [](const LogicalRect& m) { return m.width > 0 && m.height > 0; };
  const LogicalRect saved{state.x, state.y, state.width, state.height};
  const LogicalRect* home = nullptr;
  double best = 0;
  for (const auto& monitor : monitors) {
    if (!usable(monitor)) continue;
    // The first usable monitor is the fallback for a window that overlaps none. Since best starts
    // at 0 and must be exceeded, a tie keeps the earlier monitor.
    if (home == nullptr) home = &monitor;
    if (const double area = overlap(saved, monitor); area > best) {
      best = area;
      home = &monitor;
    }
  }
  if (home == nullptr) return {state.width, state.height, true};
  // A saved 2560 x 1440 on a 1920 x 1080 monitor becomes 1920 x 1080; a smaller window is not
  // enlarged.
  FittedWindowState fitted{std::min(state.width, home->width), std::min(state.height, home->height),
                           false};
  // The overlap is tested again at the fitted size, because shrinking moves the right and bottom
  // edges. A window saved at x -2000 with width 2500 reaches 500 into a 1920 wide monitor at 0;
  // cut to 1920 it ends at -80, out of sight, so its position is dropped.
  const LogicalRect placed{state.x, state.y, fitted.width, fitted.height};
  fitted.keep_position = std::any_of(monitors.begin(), monitors.end(), [&](const auto& monitor) {
    return usable(monitor) && overlap(placed, monitor) > 0;
  });
  return fitted;
}

std::string serialize_window_states(const SavedWindowStates& states) {
  Json root = Json::object();
  for (const auto& [label, state] : states) {
    if (!plausible(state)) continue;
    root[label] = {{"width", state.width},
                   {"height", state.height},
                   {"x", state.x},
                   {"y", state.y},
                   {"maximized", state.maximized},
                   {"visible", state.visible},
                   {"decorated", state.decorated},
                   {"fullscreen", state.fullscreen}};
  }
  return root.dump(2);
}

SavedWindowStates parse_window_states(std::string_view text) {
  SavedWindowStates states;
  const auto parsed = parse_json_input(text);
  // Text that is not a JSON object yields an empty map; below, a bad entry is skipped by itself
  // and the others survive.
  if (!parsed || !parsed->is_object()) return states;
  const Json& root = *parsed;
  for (const auto& item : root.items()) {
    const auto& label = item.key();
    const auto& entry = item.value();
    if (!entry.is_object()) continue;
    const auto number = [&](const char* key) -> std::optional<double> {
      const auto it = entry.find(key);
      if (it == entry.end() || !it->is_number()) return std::nullopt;
      return it->get<double>();
    };
    const auto flag = [&](const char* key, bool fallback) {
      const auto it = entry.find(key);
      return it != entry.end() && it->is_boolean() ? it->get<bool>() : fallback;
    };
    const auto width = number("width");
    const auto height = number("height");
    const auto x = number("x");
    const auto y = number("y");
    // Size and position have no sensible default, so one missing or non-numeric value drops the
    // entry. The flags fall back to the defaults of SavedWindowState instead.
    if (!width || !height || !x || !y) continue;
    const SavedWindowState state{*width,
                                 *height,
                                 *x,
                                 *y,
                                 flag("maximized", false),
                                 flag("visible", true),
                                 flag("decorated", true),
                                 flag("fullscreen", false)};
    if (plausible(state)) states[label] = state;
  }
  return states;
}

WindowStatePlugin::WindowStatePlugin(WindowStateOptions options) : options_(std::move(options)) {}

Result<void> WindowStatePlugin::initialize(App& app) {
  // An unknown data directory fails the initialization, unlike an unreadable file. The path is
  // kept, since save writes to the same place.
  file_ = TRY(app_data_dir(app.config().identifier)) / options_.filename;
  // A missing or unreadable file only means nothing to restore.
  if (auto text = read_file(file_)) states_ = parse_window_states(*text);
  return {};
}

// The caller chooses the flags: window creation passes the configured ones, the restore_state
// command its own.
void WindowStatePlugin::restore(App& app, Window& window, std::uint32_t flags) const {
  if (options_.denylist.contains(window.label())) return;
  const auto found = states_.find(window.label());
  if (found == states_.end()) return;
  const auto& state = found->second;
  // A size larger than the monitor, or a position on a monitor that is gone, would leave the
  // window out of reach: fit the size, and keep the configured placement then.
  const auto fitted = fit_to_monitors(state, app.platform().monitor_areas());
  // Decorations are set either way, while the maximized, fullscreen and visible steps below can
  // switch a state on but not off. Results are dropped so that one refused step does not stop
  // those after it.
  if (has(flags, StateFlag::Decorations)) (void)window.set_decorations(state.decorated);
  if (has(flags, StateFlag::Size)) (void)window.set_size(fitted.width, fitted.height);
  if (has(flags, StateFlag::Position) && fitted.keep_position) {
    (void)window.set_position({state.x, state.y});
  }
  if (has(flags, StateFlag::Maximized) && state.maximized) (void)window.maximize();
  if (has(flags, StateFlag::Fullscreen) && state.fullscreen) (void)window.set_fullscreen(true);
  // Restoring only ever shows: a window saved while hidden in the tray must not start invisible.
  if (has(flags, StateFlag::Visible) && state.visible) (void)window.show();
}

void WindowStatePlugin::remember(const Window& window) {
  if (options_.denylist.contains(window.label())) return;
  const auto geometry = window.geometry();
  // Checked before the map is touched, so an implausible reading neither overwrites a good entry
  // nor creates an empty one.
  if (!plausible({geometry.width, geometry.height, geometry.position.x, geometry.position.y})) {
    return;
  }
  // Creates a default entry for a new label. Fields whose flag is off keep what was loaded or
  // remembered earlier.
  auto& state = states_[window.label()];
  if (has(options_.flags, StateFlag::Size)) {
    state.width = geometry.width;
    state.height = geometry.height;
  }
  if (has(options_.flags, StateFlag::Position)) {
    state.x = geometry.position.x;
    state.y = geometry.position.y;
  }
  if (has(options_.flags, StateFlag::Maximized)) state.maximized = geometry.maximized;
  if (has(options_.flags, StateFlag::Visible)) state.visible = geometry.visible;
  if (has(options_.flags, StateFlag::Decorations)) state.decorated = geometry.decorated;
  if (has(options_.flags, StateFlag::Fullscreen)) state.fullscreen = geometry.fullscreen;
}

Result<void> WindowStatePlugin::save(App& app) {
  // Refreshes open windows only; entries of closed windows, and of those not opened in this run,
  // are written back as they stand in the map.
  for (auto* window : app.platform().windows()) remember(*window);
  return write_file_atomically(file_, serialize_window_states(states_));
}

void WindowStatePlugin::on_window_created(App& app, Window& window) {
  restore(app, window, options_.flags);
}

void WindowStatePlugin::on_window_event(App& /*app*/, Window& window, const WindowEvent& event) {
  // A window closed before the app exits keeps the state it had when it was closed.
  if (event.kind == WindowEventKind::CloseRequested) remember(window);
}

// A failed write is dropped, as this hook has no result to carry it.
void WindowStatePlugin::on_exit(App& app) {
  (void)save(app);
}

bool WindowStatePlugin::handle(App& app, const Invocation& invocation) {
  const auto flags_of = [&]() -> Result<std::uint32_t> {
    return static_cast<std::uint32_t>(
        TRY(required_u64(invocation.args, "flags", invocation.command)));
  };
  if (invocation.command == "filename") {
    invocation.responder.resolve(options_.filename);
    return true;
  }
  if (invocation.command == "save_window_state") {
    auto flags = flags_of();
    // The comma expression rejects and then returns true: the command was recognised and has its
    // answer.
    if (!flags) return invocation.responder.reject(flags.error()), true;
    auto saved = save(app);
    if (!saved) return invocation.responder.reject(saved.error()), true;
    invocation.responder.resolve(nullptr);
    return true;
  }
  if (invocation.command == "restore_state") {
    auto label = required_string(invocation.args, "label", invocation.command);
    auto flags = flags_of();
    // Both arguments were read above, so when both are bad the label's error is the one reported.
    if (!label) return invocation.responder.reject(label.error()), true;
    if (!flags) return invocation.responder.reject(flags.error()), true;
    // A label without an open window is no error; the command still resolves with null.
    if (auto* window = app.window(*label)) restore(app, *window, *flags);
    invocation.responder.resolve(nullptr);
    return true;
  }
  return false;
}

}  // namespace tavlo::framework
