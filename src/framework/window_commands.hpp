#pragma once

// The framework's core "window" service: the window commands a page may send
// ("plugin:window|minimize", ...), the drag-region page script, and the resize event that reaches
// each page through `listen`.

#include <map>
#include <string>
#include <string_view>

#include "framework/plugin.hpp"

namespace tavlo::framework {

inline constexpr std::string_view kWindowPluginName = "window";
// Sent to a window's page after every change of the window's size or maximised state.
inline constexpr std::string_view kWindowResizedEvent = "window-resized";
// Marks a page element as the window's drag region; "" or "true" is the plain form.
inline constexpr std::string_view kDragRegionAttribute = "data-tavlo-drag-region";
// The argument that names another window than the calling one.
inline constexpr std::string_view kWindowLabelArg = "label";
// The argument of the setters (set_fullscreen, set_always_on_top, request_user_attention).
inline constexpr std::string_view kWindowValueArg = "value";
inline constexpr std::string_view kWindowNotFoundText = "window not found";

// The page script of the plain drag region: a primary-button press directly on a marked element
// (not on an element inside it) starts moving the window; a double press toggles maximisation.
[[nodiscard]] std::string drag_region_script();

class WindowCommandsPlugin final : public Plugin {
 public:
  [[nodiscard]] std::string_view name() const override { return kWindowPluginName; }
  [[nodiscard]] std::string init_script() const override { return drag_region_script(); }
  void on_window_event(App& app, Window& window, const WindowEvent& event) override;
  bool handle(App& app, const Invocation& invocation) override;

 private:
  struct Shape {
    double width = 0;
    double height = 0;
    bool maximized = false;
    bool fullscreen = false;
    bool operator==(const Shape&) const = default;
  };
  // The last shape each page was told about: moves alone are no resize.
  std::map<std::string, Shape, std::less<>> shapes_;
};

}  // namespace tavlo::framework
