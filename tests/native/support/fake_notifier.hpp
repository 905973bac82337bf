#pragma once

// A notifier that keeps what it was asked to show; tests play the user and the server through
// click() and dismiss().

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/notifier.hpp"

namespace tavlo::testing {

class FakeNotifier final : public framework::Notifier {
 public:
  Result<void> open(framework::NotifierSetup given) override {
    if (open_failure) return fail(*open_failure);
    setup = std::move(given);
    return {};
  }
  framework::NotificationPermission permission() override { return granted; }
  framework::NotificationPermission request_permission() override {
    ++permission_requests;
    return answer_to_request.value_or(granted);
  }
  Result<void> show(const framework::DesktopNotification& notification) override {
    if (show_failure) return fail(*show_failure);
    history.push_back(notification);
    shown[notification.id] = notification;
    return {};
  }
  void close(std::int32_t id) override {
    closed.push_back(id);
    shown.erase(id);
  }

  // The user clicks the notification (or one of its actions).
  void click(std::int32_t id, std::string_view action = framework::kNotificationClickAction) const {
    if (setup.handlers.on_action) setup.handlers.on_action(id, action);
  }
  // The server reports it gone.
  void dismiss(std::int32_t id) {
    shown.erase(id);
    if (setup.handlers.on_closed) setup.handlers.on_closed(id);
  }

  framework::NotifierSetup setup;
  framework::NotificationPermission granted = framework::NotificationPermission::Granted;
  std::optional<framework::NotificationPermission> answer_to_request;
  std::optional<std::string> open_failure;
  std::optional<std::string> show_failure;
  int permission_requests = 0;
  std::vector<framework::DesktopNotification> history;  // every show, in order
  std::map<std::int32_t, framework::DesktopNotification> shown;
  std::vector<std::int32_t> closed;  // withdrawn by the application
};

}  // namespace tavlo::testing
