/*
 * Shows, replaces and withdraws desktop notifications, and passes clicks and closings back to the
 * handlers given to open, which has to run before show. The map shown_ ties each id to its
 * libnotify object, and the object carries the same id so that the static callbacks can report it.
 * A failed show, close, the server's closed signal and the destructor all drop an entry through
 * release, which cuts the callbacks that hold a raw pointer to this notifier.
 */
#include "platform/linux/libnotify_notifier.hpp"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <memory>
#include <string_view>
#include <utility>

namespace tavlo::platform {
namespace {

constexpr const char* kIdKey = "tavlo-notification-id";
constexpr const char* kBodyMarkupCapability = "body-markup";
constexpr const char* kDesktopEntryHint = "desktop-entry";
constexpr const char* kSuppressSoundHint = "suppress-sound";
// Servers do not show the click action's label; it is there only for those that list actions.
constexpr const char* kClickActionLabel = "Ochish";

std::int32_t id_of(NotifyNotification* notification) {
  return GPOINTER_TO_INT(g_object_get_data(G_OBJECT(notification), kIdKey));
}

void free_text_list(GList* list) {
  g_list_free_full(list, g_free);
}

GObjectPtr<GdkPixbuf> pixbuf_of(const framework::RgbaImage& icon) {
  // The pixels must fill the image exactly, since the pixbuf reads height rows of width * 4 bytes:
  // 64 by 64 needs 16384. An empty or mismatched image gives a null pointer, which show takes as
  // no image.
  if (icon.width == 0 || icon.height == 0 ||
      icon.rgba.size() != static_cast<std::size_t>(icon.width) * icon.height * 4) {
    return {};
  }
  // g_bytes_new copies the pixels, so the pixbuf does not depend on the caller's icon staying
  // alive.
  g_autoptr(GBytes) bytes = g_bytes_new(icon.rgba.data(), icon.rgba.size());
  return GObjectPtr<GdkPixbuf>(
      gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(icon.width),
                                static_cast<int>(icon.height), static_cast<int>(icon.width) * 4));
}

}  // namespace

// Each release erases the first entry, so the loop ends. Nothing here asks the server to close
// what is on screen.
LibnotifyNotifier::~LibnotifyNotifier() {
  while (!shown_.empty()) release(shown_.begin()->first);
  if (initialized_here_) notify_uninit();
}

Result<void> LibnotifyNotifier::open(framework::NotifierSetup setup) {
  handlers_ = std::move(setup.handlers);
  application_name_ = std::move(setup.application_name);
  application_id_ = std::move(setup.application_id);
  image_ = pixbuf_of(setup.image);
  if (!notify_is_initted()) {
    if (!notify_init(application_name_.c_str())) {
      return fail("could not start desktop notifications");
    }
    // Remembered so that the destructor only shuts libnotify down if this notifier started it.
    initialized_here_ = true;
  }
  return {};
}

bool LibnotifyNotifier::body_is_markup() {
  if (!body_markup_) {
    GLibPtr<GList, &free_text_list> caps(notify_get_server_caps());
    if (!caps) return true;  // no answer yet: assume the common case, and ask again next time
    bool markup = false;
    for (GList* item = caps.get(); item != nullptr; item = item->next) {
      markup =
          markup || std::string_view(static_cast<const char*>(item->data)) == kBodyMarkupCapability;
    }
    body_markup_ = markup;
  }
  return *body_markup_;
}

Result<void> LibnotifyNotifier::show(const framework::DesktopNotification& notification) {
  // Message text comes from other people: a server that reads markup must see it as text.
  std::string body = notification.body;
  if (body_is_markup()) {
    // "a & b" becomes "a &amp; b", which a server that reads markup shows as the original text.
    g_autofree char* escaped = g_markup_escape_text(body.c_str(), static_cast<gssize>(body.size()));
    body = escaped;
  }
  const char* icon = notification.icon.empty() ? nullptr : notification.icon.c_str();

  // A known id reuses its object, so the server replaces the notification instead of adding a
  // second one.
  auto found = shown_.find(notification.id);
  NotifyNotification* shown = nullptr;
  if (found != shown_.end()) {
    shown = found->second.get();
    notify_notification_update(shown, notification.title.c_str(), body.c_str(), icon);
    // Hints outlast an update: without this, a silent notification shown again with sound would
    // stay silent. Those still wanted are set again below.
    notify_notification_clear_hints(shown);
  } else {
    GObjectPtr<NotifyNotification> created(
        notify_notification_new(notification.title.c_str(), body.c_str(), icon));
    shown = created.get();
    g_object_set_data(G_OBJECT(shown), kIdKey, GINT_TO_POINTER(notification.id));
    notify_notification_set_app_name(shown, application_name_.c_str());
    notify_notification_add_action(shown, framework::kNotificationClickAction.data(),
                                   kClickActionLabel, &LibnotifyNotifier::on_action, this, nullptr);
    g_signal_connect(shown, "closed", G_CALLBACK(&LibnotifyNotifier::on_closed), this);
    found = shown_.emplace(notification.id, std::move(created)).first;
  }
  if (!application_id_.empty()) {
    notify_notification_set_hint_string(shown, kDesktopEntryHint, application_id_.c_str());
  }
  if (notification.sound == framework::NotificationSound::Silent) {
    notify_notification_set_hint(shown, kSuppressSoundHint, g_variant_new_boolean(TRUE));
  }
  if (icon == nullptr && image_) notify_notification_set_image_from_pixbuf(shown, image_.get());

  g_autoptr(GError) error = nullptr;
  if (!notify_notification_show(shown, &error)) {
    // This also forgets an id that was shown earlier, so the next show with it starts from a new
    // object.
    release(notification.id);
    std::string text = "could not show the notification";
    if (error != nullptr) text += std::string(": ") + error->message;
    return fail(std::move(text));
  }
  return {};
}

void LibnotifyNotifier::close(std::int32_t id) {
  const auto found = shown_.find(id);
  if (found == shown_.end()) return;
  auto* notification = found->second.get();
  // Disconnected before the close call, so a close asked for here is not reported through the
  // on_closed handler.
  g_signal_handlers_disconnect_by_data(notification, this);
  // The server may be gone already; the notification is forgotten either way.
  (void)notify_notification_close(notification, nullptr);
  release(id);
}

// The id is taken by value because the destructor passes a key of the very entry erased here.
void LibnotifyNotifier::release(std::int32_t id) {
  const auto found = shown_.find(id);
  if (found == shown_.end()) return;
  auto* notification = found->second.get();
  g_signal_handlers_disconnect_by_data(notification, this);
  // The action callback is not a signal handler, so the disconnect above leaves it in place; it
  // has to be cleared separately.
  notify_notification_clear_actions(notification);
  // The last reference goes on the next turn of the loop: this may run inside its own signal.
  g_idle_add_full(
      G_PRIORITY_DEFAULT_IDLE, [](gpointer) { return G_SOURCE_REMOVE; }, g_object_ref(notification),
      g_object_unref);
  // This drops the map's reference, while the idle source holds its own until it has run.
  shown_.erase(found);
}

void LibnotifyNotifier::on_action(NotifyNotification* notification, char* action, gpointer self) {
  auto* notifier = static_cast<LibnotifyNotifier*>(self);
  if (notifier->handlers_.on_action) notifier->handlers_.on_action(id_of(notification), action);
}

void LibnotifyNotifier::on_closed(NotifyNotification* notification, gpointer self) {
  auto* notifier = static_cast<LibnotifyNotifier*>(self);
  const auto id = id_of(notification);
  const auto found = notifier->shown_.find(id);
  // A late signal from an object no longer in the map must not drop a newer notification under the
  // same id.
  if (found == notifier->shown_.end() || found->second.get() != notification) return;
  // Released before the handler runs, so the handler can show the same id again and get a fresh
  // entry.
  notifier->release(id);
  if (notifier->handlers_.on_closed) notifier->handlers_.on_closed(id);
}

}  // namespace tavlo::platform

namespace tavlo::framework {

std::shared_ptr<Notifier> create_default_notifier() {
  return std::make_shared<platform::LibnotifyNotifier>();
}

}  // namespace tavlo::framework
