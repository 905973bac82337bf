/*
 * Keeps, by window label, the set of event names each page has asked for, and delivers an event by
 * running a script in the listening pages. handle edits the sets for "listen" and "unlisten" and
 * passes "emit" on; on_window_event reads them to decide whether a close is held, and drops a
 * window's set when its page or the window goes. A command taken here is answered once through its
 * responder.
 */
#include "framework/event_listeners.hpp"

#include <string>

#include "framework/app.hpp"
#include "framework/command_args.hpp"
#include "framework/page_bridge.hpp"
#include "framework/quit_wait.hpp"

namespace tavlo::framework {

bool EventListenersPlugin::listens(std::string_view window_label, std::string_view event) const {
  const auto found = listening_.find(window_label);
  return found != listening_.end() && found->second.contains(event);
}

// False means that the command is not one of the three and has had no answer. A refused command
// still returns true, since its rejection was the answer.
bool EventListenersPlugin::handle(App& app, const Invocation& invocation) {
  const auto& command = invocation.command;
  if (command == "emit") {
    emit(app, invocation);
    return true;
  }
  if (command != "listen" && command != "unlisten") return false;
  const auto& responder = invocation.responder;
  if (command == "unlisten") {
    const auto all = optional_bool(invocation.args, kEventAllArg, command);
    if (!all) {
      responder.reject(all.error());
      return true;
    }
    // With "all" true the event name is neither needed nor read. A missing, null or false "all"
    // goes on to remove a single event.
    if (all->value_or(false)) {
      listening_.erase(invocation.window_label);
      responder.resolve(nullptr);
      return true;
    }
  }
  auto event = required_string(invocation.args, kEventNameArg, command);
  if (!event) {
    responder.reject(event.error());
    return true;
  }
  if (event->size() > kMaxEventNameBytes) {
    responder.reject(std::string(kEventNameTooLong));
    return true;
  }
  if (command == "unlisten") {
    // Looked up with find, as operator[] would add an empty set for a window that never listened.
    // Removing an event that was not listened for still resolves.
    if (const auto found = listening_.find(invocation.window_label); found != listening_.end()) {
      found->second.erase(*event);
    }
    responder.resolve(nullptr);
    return true;
  }
  // Listening twice to one event is harmless, even at the limit: with 64 names held, a new one is
  // refused while a repeated one resolves.
  auto& events = listening_[invocation.window_label];
  // A page names its events from a short fixed list; an endless list is no page of ours.
  if (!events.contains(*event) && events.size() >= kMaxListenedEvents) {
    responder.reject(std::string(kTooManyListenedEvents));
    return true;
  }
  events.insert(std::move(event.value()));
  responder.resolve(nullptr);
  return true;
}

void EventListenersPlugin::emit(App& app, const Invocation& invocation) const {
  const auto& responder = invocation.responder;
  auto event = required_string(invocation.args, kEventNameArg, invocation.command);
  if (!event) {
    responder.reject(event.error());
    return;
  }
  if (event->size() > kMaxEventNameBytes) {
    responder.reject(std::string(kEventNameTooLong));
    return;
  }
  // The answer to a quit goes to the application alone; no page receives it, even one that listens
  // for that name.
  if (*event == kQuitReadyEvent) {
    app.page_ready_to_quit(invocation.window_label);
    responder.resolve(nullptr);
    return;
  }
  const auto found = invocation.args.find(kEventPayloadArg);
  const Json payload = found == invocation.args.end() ? Json(nullptr) : *found;
  // The emitting window is not skipped, so a page that listens for its own event receives it too.
  for (auto* window : app.platform().windows()) {
    if (listens(window->label(), *event)) {
      window->evaluate_script(page_event_script(*event, payload));
    }
  }
  responder.resolve(nullptr);
}

void EventListenersPlugin::on_window_event(App& app, Window& window, const WindowEvent& event) {
  const std::string label = window.label();
  if (event.kind == WindowEventKind::CloseRequested) {
    // Without a listener, or without a callback to prevent the close, nothing is held here and the
    // page is not told.
    if (!listens(label, kWindowCloseRequestedEvent) || !event.prevent_close) return;
    event.prevent_close();
    window.evaluate_script(page_event_script(kWindowCloseRequestedEvent, Json::object()));
    return;
  }
  if (event.kind == WindowEventKind::PageGone) {
    // Nothing of the dead page hears anything: a close request now is not held for a page that
    // is not there, and the page that comes back listens anew.
    listening_.erase(label);
    return;
  }
  if (event.kind != WindowEventKind::Destroyed && event.kind != WindowEventKind::PageLost) return;
  const std::string_view told =
      event.kind == WindowEventKind::Destroyed ? kWindowDestroyedEvent : kWindowPageLostEvent;
  // A lost page listens for nothing any more.
  listening_.erase(label);
  const Json payload = {{"label", label}};
  for (auto* other : app.platform().windows()) {
    if (other == &window || !listens(other->label(), told)) continue;
    other->evaluate_script(page_event_script(told, payload));
  }
}

}  // namespace tavlo::framework
