#!/usr/bin/python3
# A notification-area host as a desktop runs one, on the session bus of the test's sealed session:
# it owns the watcher's name and takes the registrations of tray items. It prints "ready" once it
# owns the name, and runs until it is ended.
import sys

from gi.repository import Gio, GLib

WATCHER = "org.kde.StatusNotifierWatcher"
INTERFACE = Gio.DBusNodeInfo.new_for_xml(
    """<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
  </interface>
</node>"""
).interfaces[0]
items = []


def on_call(_connection, sender, _path, _interface, method, parameters, invocation):
    if method == "RegisterStatusNotifierItem":
        items.append(parameters.unpack()[0] or sender)
        print("registered", flush=True)
    invocation.return_value(None)


def on_property(_connection, _sender, _path, _interface, name):
    if name == "IsStatusNotifierHostRegistered":
        return GLib.Variant("b", True)
    if name == "ProtocolVersion":
        return GLib.Variant("i", 0)
    return GLib.Variant("as", items)


def on_bus(connection, _name):
    connection.register_object("/StatusNotifierWatcher", INTERFACE, on_call, on_property, None)


def on_acquired(_connection, _name):
    print("ready", flush=True)


def on_lost(_connection, _name):
    sys.exit("the watcher's name is taken")


Gio.bus_own_name(Gio.BusType.SESSION, WATCHER, Gio.BusNameOwnerFlags.NONE, on_bus, on_acquired, on_lost)
GLib.MainLoop().run()
