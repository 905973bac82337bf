/*
 * Plays the desktop's side of a tray icon: it exports a watcher object, claims the bus name for
 * it, notes which items register, and lets a test call the first of them back. Registrations are
 * dispatched while the main context runs, so a test calls pump() before it reads `items` or uses
 * call_item() and item_property(). Without a session bus the constructor stops early and
 * connection() returns null.
 */
#pragma once

// A notification-area host as a desktop runs one, on the session bus of the test's own process:
// it owns the watcher's name and takes the registrations of items. Integration tests only.

#include <gio/gio.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/linux/gobject_ptr.hpp"

namespace tavlo::testing {

using VariantPtr = platform::GLibPtr<GVariant, &g_variant_unref>;

class FakeStatusNotifierWatcher {
 public:
  FakeStatusNotifierWatcher() {
    connection_.reset(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
    if (!connection_) return;
    info_.reset(g_dbus_node_info_new_for_xml(kXml, nullptr));
    static const GDBusInterfaceVTable vtable{&on_call, &on_property, nullptr, {}};
    // Exported before the name is requested, so whoever sees the name appear finds the object
    // already there. Calls are dispatched in the constructing thread's main context, which has to
    // be the default one, as pump() iterates that.
    g_dbus_connection_register_object(connection_.get(), "/StatusNotifierWatcher",
                                      info_->interfaces[0], &vtable, this, nullptr, nullptr);
    GVariant* reply = g_dbus_connection_call_sync(
        connection_.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "RequestName", g_variant_new("(su)", "org.kde.StatusNotifierWatcher", 0U), nullptr,
        G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
    if (reply != nullptr) g_variant_unref(reply);
  }
  ~FakeStatusNotifierWatcher() {
    if (!connection_) return;
    // The session connection is shared within the process, so dropping this reference need not
    // close it; the name is given back by hand so that a later watcher can claim it.
    GVariant* reply = g_dbus_connection_call_sync(
        connection_.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "ReleaseName", g_variant_new("(s)", "org.kde.StatusNotifierWatcher"), nullptr,
        G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
    if (reply != nullptr) g_variant_unref(reply);
  }

  [[nodiscard]] GDBusConnection* connection() const { return connection_.get(); }
  // Handles the calls that came in meanwhile.
  static void pump() {
    // FALSE keeps each step from blocking, so the loop ends once nothing is ready; a registration
    // still under way needs another pump().
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
  }

  std::vector<std::string> items;

  // One method call on the registered item; null on failure.
  VariantPtr call_item(const std::string& path, const char* interface, const char* method,
                       GVariant* args) const {
    // Uses the string the first item registered with as its bus name; at(0) throws when there is
    // none. The call takes over a floating `args`.
    return VariantPtr(g_dbus_connection_call_sync(connection_.get(), items.at(0).c_str(),
                                                  path.c_str(), interface, method, args, nullptr,
                                                  G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr));
  }

  VariantPtr item_property(const char* name) const {
    const auto reply = call_item("/StatusNotifierItem", "org.freedesktop.DBus.Properties", "Get",
                                 g_variant_new("(ss)", "org.kde.StatusNotifierItem", name));
    if (!reply) return nullptr;
    GVariant* value = nullptr;
    // Unpacking "v" gives a new reference to the inner value, so it outlives the reply and the
    // returned pointer owns it.
    g_variant_get(reply.get(), "(v)", &value);
    return VariantPtr(value);
  }

 private:
  static constexpr const char* kXml = R"XML(<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
  </interface>
</node>)XML";

  static void on_call(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                      const gchar* method, GVariant* parameters, GDBusMethodInvocation* invocation,
                      gpointer self) {
    if (std::string_view(method) == "RegisterStatusNotifierItem") {
      const gchar* service = nullptr;
      // "&s" borrows the string from `parameters`, so it is copied into `items` before the call is
      // answered.
      g_variant_get(parameters, "(&s)", &service);
      static_cast<FakeStatusNotifierWatcher*>(self)->items.emplace_back(service);
    }
    // Host registrations get the same empty answer without being noted; an unanswered call would
    // keep its caller waiting.
    g_dbus_method_invocation_return_value(invocation, nullptr);
  }
  static GVariant* on_property(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                               const gchar* name, GError**, gpointer) {
    const std::string_view property(name);
    if (property == "IsStatusNotifierHostRegistered") return g_variant_new_boolean(TRUE);
    if (property == "ProtocolVersion") return g_variant_new_int32(0);
    // RegisteredStatusNotifierItems ends up here and reads as empty even after items have
    // registered.
    return g_variant_new_strv(nullptr, 0);
  }

  platform::GObjectPtr<GDBusConnection> connection_;
  platform::GLibPtr<GDBusNodeInfo, &g_dbus_node_info_unref> info_;
};

}  // namespace tavlo::testing
