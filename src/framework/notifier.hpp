#pragma once

// The desktop-notification port: shows a notification, replaces or withdraws it, and reports back
// when the user clicks one or it goes away. src/platform/<os>/ implements it; tests use a fake.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "framework/config.hpp"
#include "framework/result.hpp"

namespace tavlo::framework {

enum class NotificationPermission { Granted, Denied, Prompt };

enum class NotificationSound { Default, Silent };

// The action a click on the notification itself reports (not one of its buttons).
inline constexpr std::string_view kNotificationClickAction = "default";

struct DesktopNotification {
  std::int32_t id = 0;  // a later notification with the same id replaces this one
  std::string title;
  std::string body;  // plain text; the back-end keeps the server from reading it as markup
  std::string icon;  // an icon name or file path; empty: the application's own image
  NotificationSound sound = NotificationSound::Default;
};

// What the back-end reports, always on the event-loop thread.
struct NotifierHandlers {
  std::function<void(std::int32_t id, std::string_view action)> on_action;
  // The notification left the screen (dismissed, expired or withdrawn); its id is free.
  std::function<void(std::int32_t id)> on_closed;
};

struct NotifierSetup {
  std::string application_name;  // shown by the notification server
  std::string application_id;    // ties notifications to the installed application
  RgbaImage image;               // used when a notification names no icon of its own
  NotifierHandlers handlers;
};

class Notifier {
 public:
  virtual ~Notifier() = default;

  // Called once, while the application is built, before anything is shown.
  [[nodiscard]] virtual Result<void> open(NotifierSetup setup) = 0;

  [[nodiscard]] virtual NotificationPermission permission() = 0;
  // Asks the user where the system has such a question; otherwise answers permission().
  [[nodiscard]] virtual NotificationPermission request_permission() = 0;

  // Shows the notification, or updates the shown one with the same id in place.
  [[nodiscard]] virtual Result<void> show(const DesktopNotification& notification) = 0;
  // Withdraws a shown notification; an unknown id is ignored. No closed report follows.
  virtual void close(std::int32_t id) = 0;
};

// The operating system's notifier (src/platform/<os>/).
[[nodiscard]] std::shared_ptr<Notifier> create_default_notifier();

}  // namespace tavlo::framework
