#pragma once

// The framework's "holds" service: what each window's page says it holds (a call window: the call
// it is in), kept by the shell so that a page that was away reads it when it returns. A hold
// outlives its page: a window whose page is lost, or that is gone, leaves it as abandoned until the
// page that ends what it held settles it. Every change is told to the other windows' listening
// pages, which read the list again; a page that missed the telling reads it at its start.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "framework/plugin.hpp"

namespace tavlo::framework {

inline constexpr std::string_view kHoldsPluginName = "holds";
// Given with "set" (the calling window's hold, an object or null) and "settle".
inline constexpr std::string_view kHoldValueArg = "value";
// Sent to the listening pages of the other windows whenever a hold changes; payload {label}.
inline constexpr std::string_view kWindowHoldsChangedEvent = "window-holds-changed";
// A hold names what a page needs to end it, no more.
inline constexpr std::size_t kMaxHoldBytes = 1024;
// Abandoned holds wait for a page to settle them; a page that never does may not grow the list.
inline constexpr std::size_t kMaxAbandonedHolds = 32;
inline constexpr std::string_view kHoldTooLarge = "hold too large";
inline constexpr std::string_view kHoldNotObject = "hold must be an object or null";

enum class HoldState { Running, Lost, Gone };

struct WindowHold {
  std::string label;
  Json value;
  HoldState state = HoldState::Running;
};

class WindowHoldsPlugin final : public Plugin {
 public:
  [[nodiscard]] std::string_view name() const override { return kHoldsPluginName; }
  void on_window_event(App& app, Window& window, const WindowEvent& event) override;
  bool handle(App& app, const Invocation& invocation) override;

  [[nodiscard]] const std::vector<WindowHold>& holds() const { return holds_; }

 private:
  void set(App& app, const Invocation& invocation);
  void settle(App& app, const Invocation& invocation);
  void abandon(App& app, std::string_view label, HoldState state);
  void tell_others(App& app, std::string_view label) const;

  std::vector<WindowHold> holds_;
};

}  // namespace tavlo::framework
