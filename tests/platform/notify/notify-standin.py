#!/usr/bin/python3
"""A stand-in notification server for tests, on the bus at argv[1].

It owns org.freedesktop.Notifications, records every Notify with its sender and the D-Bus
types of its hints, and takes orders on org.vuro.test.Notifications at /control (on a
connection of its own): Records() -> JSON text, InvokeAction(u, s) and Close(u, u) send the
signals from the current owner, Handover() lets a new connection take the name (ids start
at 1 again), Release() gives the name up. Prints "ready" once both names are owned.
"""
import json
import sys

from gi.repository import Gio, GLib

ADDRESS = sys.argv[1]
SERVER_XML = """
<node>
  <interface name="org.freedesktop.Notifications">
    <method name="GetCapabilities"><arg type="as" direction="out"/></method>
    <method name="Notify">
      <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/><arg type="u" direction="out"/>
    </method>
    <method name="CloseNotification"><arg type="u" direction="in"/></method>
    <method name="GetServerInformation">
      <arg type="s" direction="out"/><arg type="s" direction="out"/><arg type="s" direction="out"/><arg type="s" direction="out"/>
    </method>
    <signal name="NotificationClosed"><arg type="u"/><arg type="u"/></signal>
    <signal name="ActionInvoked"><arg type="u"/><arg type="s"/></signal>
  </interface>
</node>"""
CONTROL_XML = """
<node>
  <interface name="org.vuro.test.Notifications">
    <method name="Records"><arg type="s" direction="out"/></method>
    <method name="InvokeAction"><arg type="u" direction="in"/><arg type="s" direction="in"/></method>
    <method name="Close"><arg type="u" direction="in"/><arg type="u" direction="in"/></method>
    <method name="Handover"/>
    <method name="Release"/>
    <method name="Owner"><arg type="s" direction="out"/></method>
  </interface>
</node>"""
PATH = "/org/freedesktop/Notifications"
IFACE = "org.freedesktop.Notifications"
FLAGS = Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION

records = []
state = {"server": None, "next": 1, "live": set(), "owned": 0}
loop = GLib.MainLoop()


def connect():
    return Gio.DBusConnection.new_for_address_sync(ADDRESS, FLAGS, None, None)


def emit(name, params):
    state["server"].emit_signal(None, PATH, IFACE, name, params)


def server_call(conn, sender, path, iface, method, params, invocation):
    if method == "GetCapabilities":
        invocation.return_value(GLib.Variant("(as)", (["actions", "body", "body-markup", "persistence"],)))
    elif method == "GetServerInformation":
        invocation.return_value(GLib.Variant("(ssss)", ("stand-in", "vuro", "1", "1.2")))
    elif method == "Notify":
        app, replaces, icon, summary, body, actions, hints, timeout = params.unpack()
        raw_hints = params.get_child_value(6)
        typed = {}
        for i in range(raw_hints.n_children()):
            entry = raw_hints.get_child_value(i)
            key = entry.get_child_value(0).get_string()
            value = entry.get_child_value(1).get_variant()
            typed[key] = {"type": value.get_type_string(), "value": value.unpack()}
        if replaces and replaces in state["live"]:
            nid = replaces
        else:
            nid = state["next"]
            state["next"] += 1
        state["live"].add(nid)
        records.append({"id": nid, "sender": sender, "app": app, "replaces": replaces, "icon": icon,
                        "summary": summary, "body": body, "actions": list(actions), "hints": typed,
                        "timeout": timeout})
        invocation.return_value(GLib.Variant("(u)", (nid,)))
    elif method == "CloseNotification":
        (nid,) = params.unpack()
        state["live"].discard(nid)
        emit("NotificationClosed", GLib.Variant("(uu)", (nid, 3)))
        invocation.return_value(None)


def own_server(done=None):
    """A new connection takes the name; `done` runs once it owns it, so that a test's next
    step already sees the new owner."""
    conn = connect()
    node = Gio.DBusNodeInfo.new_for_xml(SERVER_XML)
    conn.register_object(PATH, node.interfaces[0], server_call, None, None)
    flags = Gio.BusNameOwnerFlags.ALLOW_REPLACEMENT | Gio.BusNameOwnerFlags.REPLACE

    def acquired(*args):
        owned()
        if done:
            done()

    Gio.bus_own_name_on_connection(conn, IFACE, flags, acquired, None)
    old = state["server"]
    state["server"] = conn
    state["next"] = 1
    state["live"] = set()
    if old is not None and not old.is_closed():
        old.close_sync(None)


def owned():
    state["owned"] += 1
    if state["owned"] == 1:
        announce()


def control_call(conn, sender, path, iface, method, params, invocation):
    if method == "Records":
        invocation.return_value(GLib.Variant("(s)", (json.dumps(records),)))
    elif method == "InvokeAction":
        nid, action = params.unpack()
        emit("ActionInvoked", GLib.Variant("(us)", (nid, action)))
        invocation.return_value(None)
    elif method == "Close":
        nid, reason = params.unpack()
        state["live"].discard(nid)
        emit("NotificationClosed", GLib.Variant("(uu)", (nid, reason)))
        invocation.return_value(None)
    elif method == "Handover":
        own_server(lambda: invocation.return_value(None))
    elif method == "Release":
        if not state["server"].is_closed():
            state["server"].close_sync(None)
        invocation.return_value(None)
    elif method == "Owner":
        invocation.return_value(GLib.Variant("(s)", (state["server"].get_unique_name(),)))


ready = {"control": False, "server": False}


def announce(part="server"):
    ready[part] = True
    if all(ready.values()):
        print("ready", flush=True)


control = connect()
control.register_object("/control", Gio.DBusNodeInfo.new_for_xml(CONTROL_XML).interfaces[0], control_call, None, None)
Gio.bus_own_name_on_connection(control, "org.vuro.test.Notifications", Gio.BusNameOwnerFlags.NONE,
                               lambda *a: announce("control"), None)
own_server()
loop.run()
