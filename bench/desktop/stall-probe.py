#!/usr/bin/env python3
# How long the application's main thread leaves a D-Bus call to its tray item unanswered: Qt
# hands each call to an exported object to that object's thread, so the round trip is the
# main thread's response time.
#   stall-probe.py watch        calls every 2 ms until stdin closes, then prints the longest
#                               round trip and the median, in ms
#   stall-probe.py menu N       opens the tray menu N times (AboutToShow, GetLayout, as a tray
#                               host does) and prints the longest and the median, in ms
import sys
import threading
import time

from gi.repository import Gio, GLib

bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)


def remote(service, path, interface, method, args, reply):
    return bus.call_sync(service, path, interface, method, args, GLib.VariantType(reply),
                         Gio.DBusCallFlags.NO_AUTO_START, 10000, None).unpack()


def item():
    watcher = remote("org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher",
                     "org.freedesktop.DBus.Properties", "Get",
                     GLib.Variant("(ss)", ("org.kde.StatusNotifierWatcher", "RegisteredStatusNotifierItems")),
                     "(v)")[0]
    name = watcher[-1]
    cut = name.index("/")
    return name[:cut], name[cut:]


def status(service, path):
    remote(service, path, "org.freedesktop.DBus.Properties", "Get",
           GLib.Variant("(ss)", ("org.kde.StatusNotifierItem", "Status")), "(v)")


def open_menu(service, path):
    menu = remote(service, path, "org.freedesktop.DBus.Properties", "Get",
                  GLib.Variant("(ss)", ("org.kde.StatusNotifierItem", "Menu")), "(v)")[0]
    remote(service, menu, "com.canonical.dbusmenu", "AboutToShow", GLib.Variant("(i)", (0,)), "(b)")
    remote(service, menu, "com.canonical.dbusmenu", "GetLayout", GLib.Variant("(iias)", (0, -1, [])),
           "(u(ia{sv}av))")


def report(times):
    times.sort()
    print("%.1f %.1f" % (times[-1] * 1000, times[len(times) // 2] * 1000), flush=True)


service, path = item()
times = []
if sys.argv[1] == "menu":
    for _ in range(int(sys.argv[2])):
        start = time.monotonic()
        open_menu(service, path)
        times.append(time.monotonic() - start)
else:
    done = threading.Event()
    threading.Thread(target=lambda: (sys.stdin.read(), done.set()), daemon=True).start()
    while not done.is_set():
        start = time.monotonic()
        status(service, path)
        times.append(time.monotonic() - start)
        time.sleep(0.002)
report(times)
