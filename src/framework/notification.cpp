/*
 * Answers the pages' notification commands and tracks what is on screen, so a later click can be
 * tied to the page that sent the notification. handle picks a member function from a table; the
 * showing commands pass through parse_options and notify, which hands the result to the notifier
 * and records it with remember. Reports come back through the callbacks that initialize installs
 * and end in on_action or forget. shown_ and shown_order_ hold the same ids and change only in
 * those two, remember and forget. initialize has to run before the first command, since it opens
 * the notifier.
 */
#include "framework/notification.hpp"

#include <functional>
#include <limits>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "framework/app.hpp"
#include "framework/command_args.hpp"
#include "framework/page_bridge.hpp"

namespace tavlo::framework {
namespace {

constexpr std::string_view kOptionsArg = "options";
constexpr std::string_view kNotificationsArg = "notifications";
constexpr std::string_view kEventArg = "event";
constexpr std::string_view kIdArg = "id";
constexpr std::string_view kExpectId = "i32";

// One notification's options once checked. An empty id tells notify to generate one; extra stays
// outside the DesktopNotification because the notifier is not given it, and it starts as an object
// so a click carries {} when the page sent none.
struct Options {
  std::optional<std::int32_t> id;
  DesktopNotification notification;
  Json extra = Json::object();
};

// An i32 notification id: a page-chosen one may be any 32-bit integer.
Result<std::int32_t> id_value(const Json& value, std::string_view key, std::string_view command) {
  if (!value.is_number_integer()) {
    return fail(invalid_args_text(key, command, type_mismatch_reason(value, kExpectId)));
  }
  // The JSON library stores integers as signed or unsigned, so each kind is compared in its own
  // type. Read as signed, 18446744073709551615 would turn into -1 and pass; here it is refused, as
  // is 2147483648, while -2147483648 is accepted.
  if (value.is_number_unsigned()
          ? value.get<std::uint64_t>() >
                static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())
          : (value.get<std::int64_t>() < std::numeric_limits<std::int32_t>::min() ||
             value.get<std::int64_t>() > std::numeric_limits<std::int32_t>::max())) {
    return fail(invalid_args_text(
        key, command,
        "invalid value: integer `" + value.dump() + "`, expected " + std::string(kExpectId)));
  }
  return static_cast<std::int32_t>(value.get<std::int64_t>());
}

Result<Options> parse_options(const Json& options, std::string_view command) {
  if (!options.is_object()) {
    return fail(invalid_args_text(kOptionsArg, command, type_mismatch_reason(options, "a map")));
  }
  Options parsed;
  // An explicit null counts as no id.
  if (const auto found = options.find(kIdArg); found != options.end() && !found->is_null()) {
    parsed.id = TRY(id_value(*found, kIdArg, command));
  }
  auto& notification = parsed.notification;
  notification.title = TRY(optional_string(options, "title", command)).value_or("");
  auto body = TRY(optional_string(options, "body", command));
  auto large_body = TRY(optional_string(options, "largeBody", command));
  // body wins when both are given; largeBody is still checked for its type.
  notification.body = body ? std::move(*body) : large_body.value_or("");
  notification.icon = TRY(optional_string(options, "icon", command)).value_or("");
  if (TRY(optional_bool(options, "silent", command)).value_or(false)) {
    notification.sound = NotificationSound::Silent;
  }
  if (auto extra = TRY(optional_object(options, "extra", command))) {
    parsed.extra = std::move(*extra);
  }
  return parsed;
}

}  // namespace

std::string_view permission_text(NotificationPermission permission) {
  switch (permission) {
    case NotificationPermission::Granted:
      return "granted";
    case NotificationPermission::Denied:
      return "denied";
    case NotificationPermission::Prompt:
      return "prompt";
  }
  return "denied";
}

// self_ holds a pointer to this object, and the callbacks keep only weak references to that
// holder, so they expire with the plugin.
NotificationPlugin::NotificationPlugin(std::shared_ptr<Notifier> notifier)
    : notifier_(std::move(notifier)), self_(std::make_shared<NotificationPlugin*>(this)) {}

// Members are destroyed in reverse order of declaration: self_ is the last one, so it goes first,
// and a report made while notifier_ is being released finds no plugin.
NotificationPlugin::~NotificationPlugin() = default;

Result<void> NotificationPlugin::initialize(App& app) {
  app_ = &app;
  product_name_ = app.config().product_name;
  if (!notifier_) return {};
  NotifierSetup setup;
  setup.application_name = app.config().product_name;
  setup.application_id = app.config().identifier;
  setup.image = app.context().default_window_icon;
  // The notifier may report after this plugin is gone (it can be shared); such reports are dropped.
  std::weak_ptr<NotificationPlugin*> self = self_;
  setup.handlers.on_action = [self](std::int32_t id, std::string_view action) {
    if (auto alive = self.lock()) (*alive)->on_action(id, action);
  };
  setup.handlers.on_closed = [self](std::int32_t id) {
    if (auto alive = self.lock()) (*alive)->forget(id);
  };
  // A system without a notification service still runs; its notifications fail one by one.
  if (auto opened = notifier_->open(std::move(setup)); !opened) {
    // A non-empty text marks the notifier as unusable: permission then answers Denied and notify
    // fails with this text.
    notifier_failure_ = opened.error();
  }
  return {};
}

// Only the listeners go with the window. Its notifications stay tracked, so a click on one still
// finds its extra, and on_action falls back to the first configured window.
void NotificationPlugin::on_window_event(App& /*app*/, Window& window, const WindowEvent& event) {
  if (event.kind != WindowEventKind::Destroyed) return;
  if (const auto found = listeners_.find(window.label()); found != listeners_.end()) {
    listeners_.erase(found);
  }
}

// False means the command is unknown here and the responder was left alone; otherwise it is
// answered before returning.
bool NotificationPlugin::handle(App& /*app*/, const Invocation& invocation) {
  using Command = Result<Json> (NotificationPlugin::*)(const Invocation&);
  static const std::unordered_map<std::string_view, Command> commands{
      {"is_permission_granted", &NotificationPlugin::is_permission_granted},
      {"permission_state", &NotificationPlugin::permission_state},
      {"check_permissions", &NotificationPlugin::check_permissions},
      {"request_permission", &NotificationPlugin::request_permission},
      {"notify", &NotificationPlugin::notify_one},
      {"show", &NotificationPlugin::notify_one},
      {"batch", &NotificationPlugin::notify_batch},
      {"cancel", &NotificationPlugin::withdraw},
      {"remove_active", &NotificationPlugin::withdraw},
      {"get_active", &NotificationPlugin::active},
      {"get_pending", &NotificationPlugin::none_listed},
      {"list_channels", &NotificationPlugin::none_listed},
      // Channels and action types configure mobile systems; nothing here needs them.
      {"create_channel", &NotificationPlugin::nothing_to_do},
      {"delete_channel", &NotificationPlugin::nothing_to_do},
      {"register_action_types", &NotificationPlugin::nothing_to_do},
      {"register_listener", &NotificationPlugin::register_listener},
      {"remove_listener", &NotificationPlugin::remove_listener},
  };
  const auto found = commands.find(invocation.command);
  if (found == commands.end()) return false;
  invocation.responder.answer((this->*found->second)(invocation));
  return true;
}

NotificationPermission NotificationPlugin::permission() {
  if (!notifier_ || !notifier_failure_.empty()) return NotificationPermission::Denied;
  return notifier_->permission();
}

Result<Json> NotificationPlugin::is_permission_granted(const Invocation& /*invocation*/) {
  return Json(permission() == NotificationPermission::Granted);
}

Result<Json> NotificationPlugin::permission_state(const Invocation& /*invocation*/) {
  return Json(permission_text(permission()));
}

Result<Json> NotificationPlugin::check_permissions(const Invocation& /*invocation*/) {
  return Json{{"display", permission_text(permission())}};
}

Result<Json> NotificationPlugin::request_permission(const Invocation& /*invocation*/) {
  // The same test as in permission, which then answers denied without a question to the user.
  if (!notifier_ || !notifier_failure_.empty()) return Json(permission_text(permission()));
  return Json(permission_text(notifier_->request_permission()));
}

Result<Json> NotificationPlugin::notify_one(const Invocation& invocation) {
  const auto options = TRY(required_value(invocation.args, kOptionsArg, invocation.command));
  TRY_VOID(notify(options, invocation.window_label, invocation.command));
  return Json(nullptr);
}

// Stops at the first entry that fails. Entries before it stay on screen: with a malformed second
// of three, the first is shown and the third is not tried.
Result<Json> NotificationPlugin::notify_batch(const Invocation& invocation) {
  const auto list = TRY(required_array(invocation.args, kNotificationsArg, invocation.command));
  for (const auto& options : list) {
    TRY_VOID(notify(options, invocation.window_label, invocation.command));
  }
  return Json(nullptr);
}

Result<Json> NotificationPlugin::active(const Invocation& /*invocation*/) {
  Json active = Json::array();
  for (const auto id : shown_order_) active.push_back(Json{{"id", id}});
  return active;
}

Result<Json> NotificationPlugin::none_listed(const Invocation& /*invocation*/) {
  return Json::array();
}

Result<Json> NotificationPlugin::nothing_to_do(const Invocation& /*invocation*/) {
  return Json(nullptr);
}

// Options are parsed before the notifier is tested, so malformed ones get an argument error even
// where nothing can be shown. The notification is recorded only after show succeeded, which keeps
// get_active free of ones that failed.
Result<void> NotificationPlugin::notify(const Json& options, const std::string& window_label,
                                        std::string_view command) {
  auto parsed = TRY(parse_options(options, command));
  if (!notifier_) return fail(std::string(kNoNotifierText));
  if (!notifier_failure_.empty()) return fail(notifier_failure_);
  auto& notification = parsed.notification;
  notification.id = parsed.id ? *parsed.id : next_id();
  if (notification.title.empty()) notification.title = product_name_;
  if (auto shown = notifier_->show(notification); !shown) {
    // A replacement that failed leaves nothing of the one it replaced.
    forget(notification.id);
    return shown.failure();
  }
  remember(notification.id, Shown{window_label, std::move(parsed.extra)});
  return {};
}

// Goes back to 1 after the largest i32, since adding 1 there would overflow. With last_id_ at 4
// and ids 5 and 6 shown, the answer is 7. The loop ends because remember holds shown_ to at most
// 200 entries.
std::int32_t NotificationPlugin::next_id() {
  // Skips ids still on screen, so a generated id never replaces a page's own notification.
  do {
    last_id_ = last_id_ == std::numeric_limits<std::int32_t>::max() ? 1 : last_id_ + 1;
  } while (shown_.contains(last_id_));
  return last_id_;
}

void NotificationPlugin::remember(std::int32_t id, Shown shown) {
  // When the id was already tracked it is also in the order list; it is taken out so that it
  // stands there once, as the newest.
  if (shown_.insert_or_assign(id, std::move(shown)).second == false) {
    shown_order_.remove(id);
  }
  shown_order_.push_back(id);
  // The entry just added is at the back, so it is not the one withdrawn. close brings no closed
  // report, so forget has to be called here; without it the list would not shrink and the loop
  // would not end.
  while (shown_order_.size() > kMaxTrackedNotifications) {
    const auto oldest = shown_order_.front();
    notifier_->close(oldest);
    forget(oldest);
  }
}

// An id that is not tracked changes nothing, so a repeated or late closed report has no effect.
void NotificationPlugin::forget(std::int32_t id) {
  if (shown_.erase(id) > 0) shown_order_.remove(id);
}

// Reads every id before closing any, so one bad entry fails the command with nothing withdrawn.
Result<Json> NotificationPlugin::withdraw(const Invocation& invocation) {
  const auto& command = invocation.command;
  const auto list = TRY(required_array(invocation.args, kNotificationsArg, command));
  std::vector<std::int32_t> ids;
  for (const auto& entry : list) {
    // Plain ids, or active notifications as get_active describes them.
    const auto& value =
        entry.is_object() && entry.contains(kIdArg) ? entry.at(std::string(kIdArg)) : entry;
    // 7 and {"id": 7} both give 7; an object without an id is passed on whole and refused as not
    // an integer.
    ids.push_back(TRY(id_value(value, kNotificationsArg, command)));
  }
  for (const auto id : ids) {
    if (notifier_ && shown_.contains(id)) notifier_->close(id);
    forget(id);
  }
  return Json(nullptr);
}

// Stores the event name unchecked, though on_action looks only for kActionPerformedListener. Ids
// start at 1 and run across all windows.
Result<Json> NotificationPlugin::register_listener(const Invocation& invocation) {
  auto event = TRY(required_string(invocation.args, kEventArg, invocation.command));
  const auto id = ++last_listener_;
  listeners_[invocation.window_label].emplace(id, std::move(event));
  return Json(id);
}

// Looks only among the calling window's listeners, so one page does not remove another window's.
// An unknown id still gets null.
Result<Json> NotificationPlugin::remove_listener(const Invocation& invocation) {
  const auto id = TRY(required_u64(invocation.args, kIdArg, invocation.command));
  if (const auto found = listeners_.find(invocation.window_label); found != listeners_.end()) {
    found->second.erase(static_cast<std::uint32_t>(id));
    if (found->second.empty()) listeners_.erase(found);
  }
  return Json(nullptr);
}

void NotificationPlugin::on_action(std::int32_t id, std::string_view action) {
  if (app_ == nullptr) return;
  const auto found = shown_.find(id);
  // An id that is no longer tracked is still reported to the listeners, with {} as its extra and
  // no sender.
  Json extra = found != shown_.end() ? found->second.extra : Json::object();
  Window* sender = found != shown_.end() ? app_->window(found->second.window_label) : nullptr;
  // With the sender gone, the window the application opens first is brought to the front.
  if (sender == nullptr && !app_->config().windows.empty()) {
    // May be null as well; then no window is raised, but the listeners still get the event.
    sender = app_->window(app_->config().windows.front().label);
  }
  // In order, each even when the one before failed: a hidden or minimised window comes back.
  if (sender != nullptr) {
    (void)sender->show();
    (void)sender->unminimize();
    (void)sender->set_focus();
  }
  const Json payload{{"id", id}, {"actionId", std::string(action)}, {"extra", std::move(extra)}};
  // Built once and run in each listening window, not only the sender's.
  const auto script = page_event_script(kNotificationActionEvent, payload);
  for (const auto& [label, listeners] : listeners_) {
    bool wants = false;
    for (const auto& [listener, event] : listeners)
      wants = wants || event == kActionPerformedListener;
    // One delivery per window, however often its page registered.
    if (!wants) continue;
    if (auto* window = app_->window(label)) window->evaluate_script(script);
  }
}

}  // namespace tavlo::framework
