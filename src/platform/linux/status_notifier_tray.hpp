#pragma once

// The tray icon on Linux: a StatusNotifierItem served over GDBus on the session bus, its menu
// exported with libdbusmenu. Spoken directly rather than through an application-indicator library:
// the item tells the host that it is not a menu, so the host opens the menu on a right click and
// reports the left click as an activation (the indicator library offers no activation, and its
// hosts open the menu on every click). With no host (no StatusNotifierWatcher on the bus) the item
// and its menu are built all the same and registered as soon as a host appears; the icon counts as
// shown from a host's acceptance of the item until that host goes away.

#include <gio/gio.h>
#include <libdbusmenu-glib/server.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "framework/tray.hpp"
#include "platform/linux/gobject_ptr.hpp"

namespace tavlo::platform {

inline constexpr std::string_view kStatusNotifierItemPath = "/StatusNotifierItem";
inline constexpr std::string_view kStatusNotifierMenuPath = "/MenuBar";
inline constexpr std::string_view kStatusNotifierWatcher = "org.kde.StatusNotifierWatcher";

class StatusNotifierTray final : public framework::Tray {
 public:
  StatusNotifierTray(const framework::TrayConfig& config, framework::TrayHandlers handlers);
  StatusNotifierTray(const StatusNotifierTray&) = delete;
  StatusNotifierTray& operator=(const StatusNotifierTray&) = delete;
  ~StatusNotifierTray() override;

  [[nodiscard]] const std::string& id() const override { return config_.id; }
  [[nodiscard]] bool shown() const override { return shown_; }
  // The item's well-known name on the session bus.
  [[nodiscard]] const std::string& bus_name() const { return bus_name_; }

 private:
  struct MenuBinding {
    StatusNotifierTray* tray;
    std::string id;
    GObjectPtr<DbusmenuMenuitem> item;
  };

  static void on_bus_acquired(GDBusConnection* connection, const gchar* name, gpointer self);
  static void on_name_acquired(GDBusConnection* connection, const gchar* name, gpointer self);
  static void on_watcher_appeared(GDBusConnection* connection, const gchar* name,
                                  const gchar* owner, gpointer self);
  static void on_watcher_vanished(GDBusConnection* connection, const gchar* name, gpointer self);
  static void on_registered(GObject* source, GAsyncResult* result, gpointer self);
  static void on_method_call(GDBusConnection* connection, const gchar* sender,
                             const gchar* object_path, const gchar* interface_name,
                             const gchar* method_name, GVariant* parameters,
                             GDBusMethodInvocation* invocation, gpointer self);
  static GVariant* on_get_property(GDBusConnection* connection, const gchar* sender,
                                   const gchar* object_path, const gchar* interface_name,
                                   const gchar* property_name, GError** error, gpointer self);
  static void on_item_activated(DbusmenuMenuitem* item, guint timestamp, gpointer binding);

  void build_menu();
  [[nodiscard]] GVariant* icon_pixmaps() const;
  void icon_event(framework::TrayIconEvent event) const;

  framework::TrayConfig config_;
  framework::TrayHandlers handlers_;
  std::vector<std::uint8_t> argb_;  // the icon in the item's pixel order (ARGB, big-endian)
  std::string bus_name_;
  GLibPtr<GDBusNodeInfo, &g_dbus_node_info_unref> introspection_;
  GObjectPtr<DbusmenuServer> menu_server_;
  GObjectPtr<DbusmenuMenuitem> menu_root_;
  std::vector<std::unique_ptr<MenuBinding>> bindings_;
  GObjectPtr<GCancellable> cancellable_;
  GDBusConnection* connection_ = nullptr;  // borrowed from the name owner
  guint owner_id_ = 0;
  guint watcher_id_ = 0;
  guint registration_id_ = 0;
  bool watcher_present_ = false;
  bool shown_ = false;
};

}  // namespace tavlo::platform
