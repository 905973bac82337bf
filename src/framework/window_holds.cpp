/*
 * Keeps a shared list of holds that pages edit through commands and that window events edit from
 * outside. With "set" a page adds, replaces or drops its own running entry; losing the page or the
 * window turns that entry into an abandoned one, which stays until "settle" removes it or the cap
 * pushes it out. These changes end in a message to the other windows' listening pages that carries
 * the label alone, so a page has to ask for "list" to see the new content.
 */
#include "framework/window_holds.hpp"

#include <algorithm>
#include <string>

#include "framework/app.hpp"
#include "framework/command_args.hpp"
#include "framework/event_listeners.hpp"
#include "framework/page_bridge.hpp"
#include "framework/window_commands.hpp"

namespace tavlo::framework {
namespace {

std::string_view state_name(HoldState state) {
  switch (state) {
    case HoldState::Running:
      return "running";
    case HoldState::Lost:
      return "lost";
    case HoldState::Gone:
      return "gone";
  }
  // Reached only by a value outside the enumerators; the switch has no default, so a compiler can
  // point out a state added later.
  return "gone";
}

}  // namespace

bool WindowHoldsPlugin::handle(App& app, const Invocation& invocation) {
  const auto& command = invocation.command;
  if (command == "set") {
    set(app, invocation);
    return true;
  }
  if (command == "settle") {
    settle(app, invocation);
    return true;
  }
  if (command != "list") return false;
  Json list = Json::array();
  for (const auto& hold : holds_) {
    list.push_back(
        {{"label", hold.label}, {"value", hold.value}, {"state", state_name(hold.state)}});
  }
  invocation.responder.resolve(std::move(list));
  return true;
}

void WindowHoldsPlugin::set(App& app, const Invocation& invocation) {
  const auto& responder = invocation.responder;
  const auto found = invocation.args.find(kHoldValueArg);
  // A missing argument counts as null, so both release the hold.
  const Json value = found == invocation.args.end() ? Json(nullptr) : *found;
  if (!value.is_null() && !value.is_object()) {
    responder.reject(std::string(kHoldNotObject));
    return;
  }
  // Measures the serialized text in bytes: 1024 pass, 1025 are refused and the list stays as it
  // was.
  if (value.dump().size() > kMaxHoldBytes) {
    responder.reject(std::string(kHoldTooLarge));
    return;
  }
  const auto& label = invocation.window_label;
  // Looking for the running entry first keeps at most one per label; abandoned entries of the same
  // window are passed over and wait for settle.
  const auto running = std::ranges::find_if(holds_, [&](const WindowHold& hold) {
    return hold.label == label && hold.state == HoldState::Running;
  });
  if (value.is_null()) {
    if (running != holds_.end()) holds_.erase(running);
  } else if (running != holds_.end()) {
    running->value = value;
  } else {
    holds_.push_back({label, value, HoldState::Running});
  }
  responder.resolve(nullptr);
  tell_others(app, label);
}

void WindowHoldsPlugin::settle(App& app, const Invocation& invocation) {
  const auto& responder = invocation.responder;
  auto label = required_string(invocation.args, kWindowLabelArg, invocation.command);
  if (!label) {
    responder.reject(label.error());
    return;
  }
  const auto found = invocation.args.find(kHoldValueArg);
  const Json value = found == invocation.args.end() ? Json(nullptr) : *found;
  // Only an abandoned hold, and only the one the page ended: a window that holds something anew
  // keeps it.
  const auto settled = std::ranges::find_if(holds_, [&](const WindowHold& hold) {
    // Json compares by content, so a page must send back the value as it was listed; one changed
    // field finds nothing.
    return hold.label == *label && hold.state != HoldState::Running && hold.value == value;
  });
  if (settled == holds_.end()) {
    responder.resolve(false);
    return;
  }
  // Read before the erase, which invalidates the iterator.
  const bool lost = settled->state == HoldState::Lost;
  holds_.erase(settled);
  // After Gone, a window found under this label would be a new one. Even for Lost the lookup can
  // come back empty, as the window may have been destroyed after its page was lost.
  if (lost) {
    if (auto* window = app.window(*label)) window->hold_settled();
  }
  responder.resolve(true);
  tell_others(app, *label);
}

void WindowHoldsPlugin::on_window_event(App& app, Window& window, const WindowEvent& event) {
  if (event.kind == WindowEventKind::PageLost) {
    abandon(app, window.label(), HoldState::Lost);
  } else if (event.kind == WindowEventKind::Destroyed) {
    abandon(app, window.label(), HoldState::Gone);
  }
}

void WindowHoldsPlugin::abandon(App& app, std::string_view label, HoldState state) {
  const auto running = std::ranges::find_if(holds_, [&](const WindowHold& hold) {
    return hold.label == label && hold.state == HoldState::Running;
  });
  // A window destroyed after its page was lost comes through here twice; if no new hold was set
  // between, the second call stops here and the entry stays Lost.
  if (running == holds_.end()) return;
  running->state = state;
  // The oldest abandoned hold makes room; a page settles holds as they come, so this is a page
  // that does not.
  const auto abandoned = [](const WindowHold& hold) { return hold.state != HoldState::Running; };
  // One call abandons one hold, so removing one is enough: a 33rd brings the count back to 32.
  // List order is the order in which set added the entries.
  if (std::ranges::count_if(holds_, abandoned) > static_cast<std::ptrdiff_t>(kMaxAbandonedHolds)) {
    holds_.erase(std::ranges::find_if(holds_, abandoned));
  }
  tell_others(app, label);
}

void WindowHoldsPlugin::tell_others(App& app, std::string_view label) const {
  const auto* events = app.plugin<EventListenersPlugin>();
  if (events == nullptr) return;
  const Json payload = {{"label", label}};
  for (auto* other : app.platform().windows()) {
    if (other->label() == label || !events->listens(other->label(), kWindowHoldsChangedEvent)) {
      continue;
    }
    other->evaluate_script(page_event_script(kWindowHoldsChangedEvent, payload));
  }
}

}  // namespace tavlo::framework
