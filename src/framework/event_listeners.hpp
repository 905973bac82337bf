#pragma once

// The framework's core "event" service: which shell events each window's page listens for, the
// window events that reach pages through it (another window's destruction, a close request held
// for the window's own page), and the events a page emits: the shell takes the answer to a quit
// itself and hands every other one to the pages listening for it.

#include <map>
#include <set>
#include <string>
#include <string_view>

#include "framework/plugin.hpp"

namespace tavlo::framework {

inline constexpr std::string_view kEventPluginName = "event";
inline constexpr std::string_view kEventNameArg = "event";
// Set on "unlisten" by a freshly loaded page: whatever the page before it listened for is gone.
inline constexpr std::string_view kEventAllArg = "all";
// Given with "emit": what the listening pages receive.
inline constexpr std::string_view kEventPayloadArg = "payload";
// Sent to the listening pages of the other windows when a window is gone; payload {label}.
inline constexpr std::string_view kWindowDestroyedEvent = "window-destroyed";
// Sent to the listening pages of the other windows when a window's page cannot come back; payload
// {label}. The window itself stays until it is closed.
inline constexpr std::string_view kWindowPageLostEvent = "window-page-lost";
// Sent to a window's own page when the window is asked to close and the page listens for it. The
// close is held: the page keeps the window by doing nothing, or lets it go by destroying it. While
// the window's page is gone (its process ended, a new page loading) nothing listens, and a close
// closes the window.
inline constexpr std::string_view kWindowCloseRequestedEvent = "window-close-requested";
inline constexpr std::size_t kMaxEventNameBytes = 128;
inline constexpr std::size_t kMaxListenedEvents = 64;
inline constexpr std::string_view kEventNameTooLong = "event name too long";
inline constexpr std::string_view kTooManyListenedEvents = "too many events listened for";

class EventListenersPlugin final : public Plugin {
 public:
  [[nodiscard]] std::string_view name() const override { return kEventPluginName; }
  void on_window_event(App& app, Window& window, const WindowEvent& event) override;
  bool handle(App& app, const Invocation& invocation) override;

  [[nodiscard]] bool listens(std::string_view window_label, std::string_view event) const;

 private:
  void emit(App& app, const Invocation& invocation) const;

  std::map<std::string, std::set<std::string, std::less<>>, std::less<>> listening_;
};

}  // namespace tavlo::framework
