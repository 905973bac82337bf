/*
 * Puts a tray icon on the session bus and turns what the host reports into the program's tray
 * events. The constructor prepares pixels, interface description and menu, then asks for a bus
 * name; from there GLib callbacks carry the work. Getting the bus exports item and menu, getting
 * the name starts the watch for a watcher, its appearance sends the registration, and the reply to
 * that sets `shown_`. Property reads are answered from the stored configuration, while clicks and
 * menu activations go to the handlers. The callbacks hold a bare pointer to the tray, so the
 * destructor has to withdraw them before the members go.
 */
#include "platform/linux/status_notifier_tray.hpp"

#include <unistd.h>

#include <atomic>
#include <utility>

namespace tavlo::platform {
namespace {

using framework::MouseButton;
using framework::MouseButtonState;
using framework::TrayIconEvent;
using framework::TrayIconEventKind;

// The interface shares its text with `kStatusNotifierWatcher`, but the roles differ: that one is
// the bus name being watched, this one the interface on which the registration is called.
constexpr const char* kWatcherInterface = "org.kde.StatusNotifierWatcher";
constexpr const char* kWatcherPath = "/StatusNotifierWatcher";
constexpr const char* kCategory = "ApplicationStatus";
constexpr const char* kStatus = "Active";

// GDBus checks incoming calls against this description before they reach `on_method_call`, and
// `on_get_property` must return each property with the type declared here. A change to a property
// or method therefore needs the matching change in those two. The interface has to stay the first
// in the node, since `interfaces[0]` is what gets registered.
constexpr const char* kItemXml = R"XML(<node>
  <interface name="org.kde.StatusNotifierItem">
    <property name="Category" type="s" access="read"/>
    <property name="Id" type="s" access="read"/>
    <property name="Title" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="WindowId" type="i" access="read"/>
    <property name="IconName" type="s" access="read"/>
    <property name="IconPixmap" type="a(iiay)" access="read"/>
    <property name="OverlayIconName" type="s" access="read"/>
    <property name="OverlayIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionIconName" type="s" access="read"/>
    <property name="AttentionIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionMovieName" type="s" access="read"/>
    <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
    <property name="ItemIsMenu" type="b" access="read"/>
    <property name="Menu" type="o" access="read"/>
    <method name="ContextMenu">
      <arg name="x" type="i" direction="in"/>
      <arg name="y" type="i" direction="in"/>
    </method>
    <method name="Activate">
      <arg name="x" type="i" direction="in"/>
      <arg name="y" type="i" direction="in"/>
    </method>
    <method name="SecondaryActivate">
      <arg name="x" type="i" direction="in"/>
      <arg name="y" type="i" direction="in"/>
    </method>
    <method name="Scroll">
      <arg name="delta" type="i" direction="in"/>
      <arg name="orientation" type="s" direction="in"/>
    </method>
    <signal name="NewTitle"/>
    <signal name="NewIcon"/>
    <signal name="NewAttentionIcon"/>
    <signal name="NewOverlayIcon"/>
    <signal name="NewToolTip"/>
    <signal name="NewStatus">
      <arg name="status" type="s"/>
    </signal>
  </interface>
</node>)XML";

// Names must be unique per connection: the process id and a counter, as hosts expect.
std::string next_bus_name() {
  // The increment comes before use, so process 4711 names its first tray ...-4711-1 and its second
  // ...-4711-2. Being atomic, the counter gives trays built on different threads different
  // numbers.
  static std::atomic<unsigned> counter{0};
  return "org.kde.StatusNotifierItem-" + std::to_string(getpid()) + "-" + std::to_string(++counter);
}

// The element type is passed explicitly because an array without children gives GLib nothing to
// infer it from. The result is a floating reference, which the property reply or the enclosing
// tuple takes over.
GVariant* empty_pixmaps() {
  return g_variant_new_array(G_VARIANT_TYPE("(iiay)"), nullptr, 0);
}

}  // namespace

// Returns before anything is on the bus: owning a name is asynchronous, and its callbacks arrive
// through the main context of the constructing thread. Without a running main loop there, the item
// is not exported.
StatusNotifierTray::StatusNotifierTray(const framework::TrayConfig& config,
                                       framework::TrayHandlers handlers)
    : config_(config), handlers_(std::move(handlers)), bus_name_(next_bus_name()) {
  if (config_.icon) {
    // RGBA rows to the item's ARGB32 in network byte order.
    const auto& rgba = config_.icon->rgba;
    argb_.reserve(rgba.size());
    // Copies whole pixels only: red 10, green 20, blue 30, alpha 255 becomes 255, 10, 20, 30. With
    // 10 input bytes the loop takes the pixels at 0 and 4 and drops the last two, since 8 + 3 is
    // not below 10.
    for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) {
      argb_.insert(argb_.end(), {rgba[i + 3], rgba[i], rgba[i + 1], rgba[i + 2]});
    }
    // The pixels now live here; the configuration's view of them is not kept.
    config_.icon->rgba = {};
  }
  introspection_.reset(g_dbus_node_info_new_for_xml(kItemXml, nullptr));
  cancellable_.reset(g_cancellable_new());
  build_menu();
  // Comes last because the callbacks use the description, the menu root and the cancellable set up
  // above.
  owner_id_ = g_bus_own_name(G_BUS_TYPE_SESSION, bus_name_.c_str(), G_BUS_NAME_OWNER_FLAGS_NONE,
                             &StatusNotifierTray::on_bus_acquired,
                             &StatusNotifierTray::on_name_acquired, nullptr, this, nullptr);
}

StatusNotifierTray::~StatusNotifierTray() {
  // A registration call still in flight completes later, after the tray is gone; cancelling makes
  // it finish as an error, which `on_registered` relies on to leave the dead pointer alone.
  g_cancellable_cancel(cancellable_.get());
  if (watcher_id_ != 0) g_bus_unwatch_name(watcher_id_);
  // Has to precede giving up the name: `connection_` is only borrowed from the name owner and may
  // not outlast it.
  if (registration_id_ != 0 && connection_ != nullptr) {
    g_dbus_connection_unregister_object(connection_, registration_id_);
  }
  if (owner_id_ != 0) g_bus_unown_name(owner_id_);
  // The handlers hold raw pointers to the bindings, and a menu item can live on if someone else
  // holds a reference to it. Disconnecting keeps a late activation from reaching a freed binding.
  for (const auto& binding : bindings_) {
    g_signal_handlers_disconnect_by_data(binding->item.get(), binding.get());
  }
  // The server is released before the tree it serves. Left to member destruction, which runs in
  // reverse order of declaration, the root would go first.
  menu_server_.reset();
  menu_root_.reset();
}

// Builds a flat menu, one child of the root per configured entry, in configuration order. No bus
// is needed; `on_bus_acquired` exports the finished tree.
void StatusNotifierTray::build_menu() {
  menu_root_.reset(dbusmenu_menuitem_new());
  for (const auto& entry : config_.menu) {
    // Each binding gets its own heap allocation because its address is handed to the signal below.
    // Moving the pointer into `bindings_`, or growing that vector, leaves the address unchanged.
    auto binding = std::make_unique<MenuBinding>(
        MenuBinding{this, entry.id, GObjectPtr<DbusmenuMenuitem>(dbusmenu_menuitem_new())});
    DbusmenuMenuitem* item = binding->item.get();
    dbusmenu_menuitem_property_set(item, DBUSMENU_MENUITEM_PROP_LABEL, entry.text.c_str());
    dbusmenu_menuitem_property_set_bool(item, DBUSMENU_MENUITEM_PROP_ENABLED,
                                        entry.enabled ? TRUE : FALSE);
    // Set whatever `enabled` says, so a disabled entry is still listed but cannot be chosen.
    dbusmenu_menuitem_property_set_bool(item, DBUSMENU_MENUITEM_PROP_VISIBLE, TRUE);
    g_signal_connect(item, DBUSMENU_MENUITEM_SIGNAL_ITEM_ACTIVATED,
                     G_CALLBACK(&StatusNotifierTray::on_item_activated), binding.get());
    dbusmenu_menuitem_child_append(menu_root_.get(), item);
    bindings_.push_back(std::move(binding));
  }
}

// GLib calls this before it requests the name, so item and menu are in place by the time a host
// can find the tray under its name.
void StatusNotifierTray::on_bus_acquired(GDBusConnection* connection, const gchar* /*name*/,
                                         gpointer self) {
  auto* tray = static_cast<StatusNotifierTray*>(self);
  // Null if the XML could not be parsed; there would be no `interfaces[0]` to register.
  if (!tray->introspection_) return;
  static const GDBusInterfaceVTable vtable{
      &StatusNotifierTray::on_method_call, &StatusNotifierTray::on_get_property, nullptr, {}};
  tray->connection_ = connection;
  // Exported only once a bus is there: without one the menu exists but nobody could show it.
  if (!tray->menu_server_) {
    // The temporary string supplies the terminated C string that a `string_view` does not promise.
    // The path must be the one the Menu property reports, or the host looks for the menu in the
    // wrong place.
    tray->menu_server_.reset(dbusmenu_server_new(std::string(kStatusNotifierMenuPath).c_str()));
    dbusmenu_server_set_root(tray->menu_server_.get(), tray->menu_root_.get());
  }
  // Returns 0 on failure, which the destructor reads as nothing to unregister. The vtable has no
  // setter, as the properties are declared read-only.
  tray->registration_id_ = g_dbus_connection_register_object(
      connection, std::string(kStatusNotifierItemPath).c_str(), tray->introspection_->interfaces[0],
      &vtable, tray, nullptr, nullptr);
}

void StatusNotifierTray::on_name_acquired(GDBusConnection* connection, const gchar* /*name*/,
                                          gpointer self) {
  auto* tray = static_cast<StatusNotifierTray*>(self);
  // One watch serves the tray for life; a second acquisition of the name must not add another,
  // whose id would overwrite the first and leave it running.
  if (tray->watcher_id_ != 0) return;
  // Registers now if a host runs, and again whenever one (re)starts.
  tray->watcher_id_ = g_bus_watch_name_on_connection(
      connection, std::string(kStatusNotifierWatcher).c_str(), G_BUS_NAME_WATCHER_FLAGS_NONE,
      &StatusNotifierTray::on_watcher_appeared, &StatusNotifierTray::on_watcher_vanished, tray,
      nullptr);
}

void StatusNotifierTray::on_watcher_appeared(GDBusConnection* connection, const gchar* /*name*/,
                                             const gchar* owner, gpointer self) {
  auto* tray = static_cast<StatusNotifierTray*>(self);
  tray->watcher_present_ = true;
  // Addressed to the unique name of the owner that just appeared, so the call reaches that very
  // instance. The argument tells the watcher under which bus name to find the item; -1 selects the
  // default timeout.
  g_dbus_connection_call(
      connection, owner, kWatcherPath, kWatcherInterface, "RegisterStatusNotifierItem",
      g_variant_new("(s)", tray->bus_name_.c_str()), nullptr, G_DBUS_CALL_FLAGS_NONE, -1,
      tray->cancellable_.get(), &StatusNotifierTray::on_registered, tray);
}

void StatusNotifierTray::on_registered(GObject* source, GAsyncResult* result, gpointer self) {
  g_autoptr(GVariant) reply =
      g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr);
  // A host that refuses the item shows nothing. Cancelled (the tray is gone) is a failure too, so
  // `self` is only touched while the tray lives.
  if (reply == nullptr) return;
  auto* tray = static_cast<StatusNotifierTray*>(self);
  // Not simply true: the watcher may vanish before its reply is handled. `on_watcher_vanished` has
  // then already cleared both flags, and a plain true would report an icon that no host shows.
  tray->shown_ = tray->watcher_present_;
}

// Also called soon after the watch starts if no watcher is on the bus. The object, the name and
// the watch stay, so a later watcher leads back to `on_watcher_appeared`.
void StatusNotifierTray::on_watcher_vanished(GDBusConnection* /*connection*/, const gchar* /*name*/,
                                             gpointer self) {
  auto* tray = static_cast<StatusNotifierTray*>(self);
  tray->watcher_present_ = false;
  tray->shown_ = false;
}

void StatusNotifierTray::icon_event(TrayIconEvent event) const {
  if (handlers_.on_icon_event) handlers_.on_icon_event(event);
}

// Scroll is answered like the others but raises no event, and the click coordinates are not passed
// on. The event is the last step in each branch, so nothing here uses `tray` after a handler has
// run.
void StatusNotifierTray::on_method_call(GDBusConnection* /*connection*/, const gchar* /*sender*/,
                                        const gchar* /*object_path*/,
                                        const gchar* /*interface_name*/, const gchar* method_name,
                                        GVariant* /*parameters*/, GDBusMethodInvocation* invocation,
                                        gpointer self) {
  auto* tray = static_cast<StatusNotifierTray*>(self);
  const std::string_view method(method_name);
  // Answered first: a handler may end the process.
  g_dbus_method_invocation_return_value(invocation, nullptr);
  // The host reports finished clicks: Activate is the primary button, SecondaryActivate the
  // middle one; ContextMenu is the right click, whose menu the host opens from the Menu property.
  if (method == "Activate") {
    tray->icon_event({TrayIconEventKind::Click, MouseButton::Left, MouseButtonState::Up});
  } else if (method == "SecondaryActivate") {
    tray->icon_event({TrayIconEventKind::Click, MouseButton::Middle, MouseButtonState::Up});
  } else if (method == "ContextMenu") {
    tray->icon_event({TrayIconEventKind::Click, MouseButton::Right, MouseButtonState::Up});
  }
}

// Offers the icon in a single size: a 2 by 2 icon yields one entry holding 2, 2 and 16 bytes. GLib
// copies the pixels, so the reply does not depend on `argb_` afterwards.
GVariant* StatusNotifierTray::icon_pixmaps() const {
  if (!config_.icon || argb_.empty()) return empty_pixmaps();
  GVariantBuilder builder;
  g_variant_builder_init(&builder, G_VARIANT_TYPE("a(iiay)"));
  GVariant* bytes =
      g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, argb_.data(), argb_.size(), sizeof(guint8));
  // The `@` passes the finished byte array as it is, and the builder takes over its floating
  // reference.
  g_variant_builder_add(&builder, "(ii@ay)", static_cast<gint32>(config_.icon->width),
                        static_cast<gint32>(config_.icon->height), bytes);
  return g_variant_builder_end(&builder);
}

// GDBus takes over the returned floating value. A null return must come with `error` set, which
// the last branch does.
GVariant* StatusNotifierTray::on_get_property(GDBusConnection* /*connection*/,
                                              const gchar* /*sender*/, const gchar* /*object_path*/,
                                              const gchar* /*interface_name*/,
                                              const gchar* property_name, GError** error,
                                              gpointer self) {
  const auto* tray = static_cast<StatusNotifierTray*>(self);
  const std::string_view property(property_name);
  const auto& config = tray->config_;
  if (property == "Category") return g_variant_new_string(kCategory);
  if (property == "Id") return g_variant_new_string(config.id.c_str());
  if (property == "Title") return g_variant_new_string(config.tooltip.c_str());
  if (property == "Status") return g_variant_new_string(kStatus);
  if (property == "WindowId") return g_variant_new_int32(0);
  if (property == "IconName" || property == "OverlayIconName" || property == "AttentionIconName" ||
      property == "AttentionMovieName") {
    return g_variant_new_string("");
  }
  if (property == "IconPixmap") return tray->icon_pixmaps();
  if (property == "OverlayIconPixmap" || property == "AttentionIconPixmap") {
    return empty_pixmaps();
  }
  if (property == "ToolTip") {
    // The tuple holds icon name, pixmaps, title and description; the configured tooltip goes in as
    // the title.
    return g_variant_new("(s@a(iiay)ss)", "", empty_pixmaps(), config.tooltip.c_str(), "");
  }
  if (property == "ItemIsMenu") {
    // Reporting true tells the host that the item is just a menu, so a primary click opens the
    // menu instead of calling Activate.
    return g_variant_new_boolean(config.menu_opens_on == framework::MenuOpensOn::AnyClick);
  }
  if (property == "Menu") {
    return g_variant_new_object_path(std::string(kStatusNotifierMenuPath).c_str());
  }
  // Every property in `kItemXml` has a branch above; one added there without a branch would end
  // here.
  g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "no property %s", property_name);
  return nullptr;
}

// The binding supplies both the tray and the entry's id, so the activated item itself need not be
// looked at.
void StatusNotifierTray::on_item_activated(DbusmenuMenuitem* /*item*/, guint /*timestamp*/,
                                           gpointer binding) {
  const auto* bound = static_cast<const MenuBinding*>(binding);
  if (bound->tray->handlers_.on_menu_event) {
    bound->tray->handlers_.on_menu_event(framework::TrayMenuEvent{bound->id});
  }
}

}  // namespace tavlo::platform
