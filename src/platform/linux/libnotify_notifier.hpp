#pragma once

// Desktop notifications through libnotify (the freedesktop notification server on the session
// bus). Each shown notification is kept until the server reports it closed, so its click comes
// back. The desktop has no per-application permission: the user silences applications in the
// notification server itself, so permission is always granted here.

#include <libnotify/notify.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "framework/notifier.hpp"
#include "platform/linux/gobject_ptr.hpp"

namespace tavlo::platform {

class LibnotifyNotifier final : public framework::Notifier {
 public:
  LibnotifyNotifier() = default;
  LibnotifyNotifier(const LibnotifyNotifier&) = delete;
  LibnotifyNotifier& operator=(const LibnotifyNotifier&) = delete;
  ~LibnotifyNotifier() override;

  Result<void> open(framework::NotifierSetup setup) override;
  framework::NotificationPermission permission() override {
    return framework::NotificationPermission::Granted;
  }
  framework::NotificationPermission request_permission() override { return permission(); }
  Result<void> show(const framework::DesktopNotification& notification) override;
  void close(std::int32_t id) override;

 private:
  static void on_action(NotifyNotification* notification, char* action, gpointer self);
  static void on_closed(NotifyNotification* notification, gpointer self);
  // Stops the notification's reports reaching this notifier and lets go of it.
  void release(std::int32_t id);
  // Whether the server reads bodies as markup; asked once a server has answered.
  bool body_is_markup();

  framework::NotifierHandlers handlers_;
  std::string application_name_;
  std::string application_id_;
  GObjectPtr<GdkPixbuf> image_;
  std::optional<bool> body_markup_;
  bool initialized_here_ = false;
  std::map<std::int32_t, GObjectPtr<NotifyNotification>> shown_;
};

}  // namespace tavlo::platform
