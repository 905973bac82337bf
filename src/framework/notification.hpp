#pragma once

// Desktop notifications ("plugin:notification|…") over the Notifier port.
//
// Commands and answers:
//   is_permission_granted                  -> boolean
//   request_permission, permission_state   -> "granted" | "denied" | "prompt"
//   check_permissions                      -> {display: "granted" | "denied" | "prompt"}
//   notify {options}, show {options}       -> null
//     options: {title?, body?, largeBody?, icon?, id?, extra?, silent?, ...}; other fields
//     (summary, group, autoCancel, …) are accepted and have no effect on this system
//   batch {notifications: [options…]}      -> null
//   cancel {notifications: [id…]}          -> null
//   remove_active {notifications: [{id}…]} -> null
//   get_active                             -> [{id}…] of the notifications still shown
//   get_pending, list_channels             -> []
//   create_channel, delete_channel, register_action_types -> null (nothing to set up here)
//   register_listener {event}              -> listener id
//   remove_listener {event, id}            -> null (not granted to pages: a page stops
//                                             listening with its own unlisten)
//
// A click on a notification brings the window that sent it (or `main`, when that one is gone) to
// the front, then every window with an "actionPerformed" listener receives the page event
// kNotificationActionEvent with the payload {id, actionId, extra}: `extra` is the sender's own
// options.extra, which never leaves the process.
//
// Commands and the notifier's reports all arrive on the event-loop thread.

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "framework/notifier.hpp"
#include "framework/plugin.hpp"

namespace tavlo::framework {

inline constexpr std::string_view kNotificationPluginName = "notification";
// The page event that carries a clicked notification's action.
inline constexpr std::string_view kNotificationActionEvent = "notification:actionPerformed";
// The listener event a page registers for it.
inline constexpr std::string_view kActionPerformedListener = "actionPerformed";
// Notifications the server never reported closed are withdrawn beyond this many, oldest first,
// so a long session does not keep every one it ever showed.
inline constexpr std::size_t kMaxTrackedNotifications = 200;
inline constexpr std::string_view kNoNotifierText = "desktop notifications are not available";

[[nodiscard]] std::string_view permission_text(NotificationPermission permission);

class NotificationPlugin final : public Plugin {
 public:
  // Without a notifier every notification fails and permission is denied; the program passes the
  // operating system's (create_default_notifier()).
  explicit NotificationPlugin(std::shared_ptr<Notifier> notifier = nullptr);
  NotificationPlugin(const NotificationPlugin&) = delete;
  NotificationPlugin& operator=(const NotificationPlugin&) = delete;
  ~NotificationPlugin() override;

  [[nodiscard]] std::string_view name() const override { return kNotificationPluginName; }
  Result<void> initialize(App& app) override;
  void on_window_event(App& app, Window& window, const WindowEvent& event) override;
  bool handle(App& app, const Invocation& invocation) override;

 private:
  struct Shown {
    std::string window_label;  // the window whose page sent it
    Json extra;
  };

  [[nodiscard]] NotificationPermission permission();
  [[nodiscard]] Result<Json> is_permission_granted(const Invocation& invocation);
  [[nodiscard]] Result<Json> permission_state(const Invocation& invocation);
  [[nodiscard]] Result<Json> check_permissions(const Invocation& invocation);
  [[nodiscard]] Result<Json> request_permission(const Invocation& invocation);
  [[nodiscard]] Result<Json> notify_one(const Invocation& invocation);
  [[nodiscard]] Result<Json> notify_batch(const Invocation& invocation);
  [[nodiscard]] Result<Json> withdraw(const Invocation& invocation);
  [[nodiscard]] Result<Json> active(const Invocation& invocation);
  [[nodiscard]] Result<Json> none_listed(const Invocation& invocation);
  [[nodiscard]] Result<Json> nothing_to_do(const Invocation& invocation);
  [[nodiscard]] Result<Json> register_listener(const Invocation& invocation);
  [[nodiscard]] Result<Json> remove_listener(const Invocation& invocation);
  [[nodiscard]] Result<void> notify(const Json& options, const std::string& window_label,
                                    std::string_view command);
  [[nodiscard]] std::int32_t next_id();
  void remember(std::int32_t id, Shown shown);
  void forget(std::int32_t id);
  void on_action(std::int32_t id, std::string_view action);

  std::shared_ptr<Notifier> notifier_;
  std::string notifier_failure_;
  App* app_ = nullptr;
  std::string product_name_;
  std::map<std::int32_t, Shown> shown_;
  std::list<std::int32_t> shown_order_;  // oldest first
  std::int32_t last_id_ = 0;
  // Per window label: listener id -> event name.
  std::map<std::string, std::map<std::uint32_t, std::string>, std::less<>> listeners_;
  std::uint32_t last_listener_ = 0;
  // The notifier's reports reach this plugin only while it exists.
  std::shared_ptr<NotificationPlugin*> self_;
};

}  // namespace tavlo::framework
