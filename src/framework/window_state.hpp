#pragma once

// Window-state persistence: remembers each window's size, position and states in one file of the
// data directory, applies them when the window is created and writes them when the app exits.

#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "framework/plugin.hpp"
#include "framework/window.hpp"

namespace tavlo::framework {

enum class StateFlag : std::uint32_t {
  Size = 1U << 0U,
  Position = 1U << 1U,
  Maximized = 1U << 2U,
  Visible = 1U << 3U,
  Decorations = 1U << 4U,
  Fullscreen = 1U << 5U,
};
inline constexpr std::uint32_t kAllStateFlags = 0x3F;

inline constexpr std::string_view kWindowStateFile = ".window-state.json";
// The largest window coordinate and extent, in logical pixels, that a saved state may hold: the
// windowing system's own limit. Beyond it a value is not a window's but a damaged file's.
inline constexpr double kMaxWindowCoordinate = 32767;

struct SavedWindowState {
  double width = 0;
  double height = 0;
  double x = 0;
  double y = 0;
  bool maximized = false;
  bool visible = true;
  bool decorated = true;
  bool fullscreen = false;
  bool operator==(const SavedWindowState&) const = default;
};

using SavedWindowStates = std::map<std::string, SavedWindowState>;

// Whether a state is one a window can take: finite, a positive size and everything within the
// windowing system's range. Others are neither restored nor saved.
[[nodiscard]] bool plausible(const SavedWindowState& state);

// The state as it fits the monitors: the size no larger than the monitor the window is on (the
// one it overlaps most, else the first); the position kept only while the window, at that size,
// still overlaps a monitor. With no monitor known the state is kept as it is.
struct FittedWindowState {
  double width = 0;
  double height = 0;
  bool keep_position = false;
};
[[nodiscard]] FittedWindowState fit_to_monitors(const SavedWindowState& state,
                                                const std::vector<LogicalRect>& monitors);

// The file's JSON form, keyed by window label. Entries that are not plausible are skipped.
[[nodiscard]] std::string serialize_window_states(const SavedWindowStates& states);
[[nodiscard]] SavedWindowStates parse_window_states(std::string_view text);

struct WindowStateOptions {
  std::uint32_t flags = kAllStateFlags;
  std::set<std::string> denylist;
  std::string filename{kWindowStateFile};
};

class WindowStatePlugin final : public Plugin {
 public:
  explicit WindowStatePlugin(WindowStateOptions options);

  [[nodiscard]] std::string_view name() const override { return "window-state"; }
  Result<void> initialize(App& app) override;
  void on_window_created(App& app, Window& window) override;
  void on_window_event(App& app, Window& window, const WindowEvent& event) override;
  void on_exit(App& app) override;
  bool handle(App& app, const Invocation& invocation) override;

  [[nodiscard]] const std::filesystem::path& file() const { return file_; }

 private:
  void restore(App& app, Window& window, std::uint32_t flags) const;
  void remember(const Window& window);
  Result<void> save(App& app);

  WindowStateOptions options_;
  std::filesystem::path file_;
  SavedWindowStates states_;
};

}  // namespace tavlo::framework
