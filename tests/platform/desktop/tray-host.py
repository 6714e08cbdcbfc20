#!/usr/bin/python3
# A stand-in tray host on the session bus: it owns the StatusNotifierWatcher name, takes the
# items that register, and reads an item's menu on request.
#   stdin "menu": opens the last registered item's menu (AboutToShow) and answers its items
#   on one line, "|" between them: "-" a separator, a leading "!" a disabled item; "none"
#   while no item has registered. Prints "ready" once the name is owned.
#   stdin "click LABEL": opens the menu and clicks its item of that label, as a tray host does
#   when the user picks it; answers "clicked", or "no LABEL" when the menu has no such item.
#   stdin "first": the menu as the host read it the moment the first item registered, as
#   hosts do that show an item at once ("none" until then; "error ..." when the item did not
#   answer within the host's time-out)
import sys

from gi.repository import Gio, GLib

WATCHER = """
<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
    <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
    <signal name="StatusNotifierItemUnregistered"><arg type="s"/></signal>
    <signal name="StatusNotifierHostRegistered"/>
  </interface>
</node>
"""

items = []
first = "none"
bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)


def call(method, invocation, parameters):
    if method == "RegisterStatusNotifierItem":
        arg = parameters.unpack()[0]
        sender = invocation.get_sender()
        item = (sender, arg) if arg.startswith("/") else (arg, "/StatusNotifierItem")
        items.append(item)
        bus.emit_signal(None, "/StatusNotifierWatcher", "org.kde.StatusNotifierWatcher",
                        "StatusNotifierItemRegistered", GLib.Variant("(s)", (item[0] + item[1],)))
        if len(items) == 1:
            GLib.idle_add(read_first)
    invocation.return_value(None)


def read_first():
    global first
    try:
        first = menu()
    except GLib.Error as error:
        first = "error " + error.message
    return False


def get(name):
    if name == "RegisteredStatusNotifierItems":
        return GLib.Variant("as", [service + path for service, path in items])
    if name == "IsStatusNotifierHostRegistered":
        return GLib.Variant("b", True)
    return GLib.Variant("i", 0)


def remote(service, path, interface, method, args, reply):
    return bus.call_sync(service, path, interface, method, args, GLib.VariantType(reply),
                         Gio.DBusCallFlags.NO_AUTO_START, 5000, None).unpack()


def opened():
    service, path = items[-1]
    menu_path = remote(service, path, "org.freedesktop.DBus.Properties", "Get",
                       GLib.Variant("(ss)", ("org.kde.StatusNotifierItem", "Menu")), "(v)")[0]
    remote(service, menu_path, "com.canonical.dbusmenu", "AboutToShow", GLib.Variant("(i)", (0,)), "(b)")
    layout = remote(service, menu_path, "com.canonical.dbusmenu", "GetLayout",
                    GLib.Variant("(iias)", (0, -1, [])), "(u(ia{sv}av))")[1]
    return service, menu_path, layout


def click(label):
    if not items:
        return "none"
    service, menu_path, layout = opened()
    for child in layout[2]:
        if child[1].get("label", "").replace("_", "") == label:
            bus.call_sync(service, menu_path, "com.canonical.dbusmenu", "Event",
                          GLib.Variant("(isvu)", (child[0], "clicked", GLib.Variant("i", 0), 0)), None,
                          Gio.DBusCallFlags.NO_AUTO_START, 5000, None)
            return "clicked"
    return "no " + label


def menu():
    if not items:
        return "none"
    layout = opened()[2]
    shown = []
    for child in layout[2]:
        properties = child[1]
        if not properties.get("visible", True):
            continue
        if properties.get("type") == "separator":
            shown.append("-")
            continue
        label = properties.get("label", "").replace("_", "")
        shown.append(label if properties.get("enabled", True) else "!" + label)
    return "|".join(shown)


def readable(source, condition):
    line = sys.stdin.readline()
    if not line:
        loop.quit()
        return False
    try:
        command = line.strip()
        if command == "menu":
            text = menu()
        elif command == "first":
            text = first
        elif command.startswith("click "):
            text = click(command[len("click "):])
        else:
            text = "unknown " + command
    except GLib.Error as error:
        text = "error " + error.message
    sys.stdout.write(text + "\n")
    sys.stdout.flush()
    return True


info = Gio.DBusNodeInfo.new_for_xml(WATCHER)
bus.register_object("/StatusNotifierWatcher", info.interfaces[0],
                    lambda c, s, p, i, m, params, inv: call(m, inv, params),
                    lambda c, s, p, i, name: get(name), None)
loop = GLib.MainLoop()


def owned(connection, name):
    sys.stdout.write("ready\n")
    sys.stdout.flush()


Gio.bus_own_name_on_connection(bus, "org.kde.StatusNotifierWatcher", Gio.BusNameOwnerFlags.NONE, owned,
                               lambda c, n: loop.quit())
GLib.io_add_watch(GLib.IOChannel.unix_new(sys.stdin.fileno()), GLib.PRIORITY_DEFAULT, GLib.IO_IN | GLib.IO_HUP,
                  readable)
loop.run()
