#!/usr/bin/python3
"""A stand-in for the desktop portal's RemoteDesktop keyboard on a private bus.

Run with DBUS_SESSION_BUS_ADDRESS set; prints "ready" once it owns the portal's name. The test
drives it through org.vuro.StandIn on /standin:
  Reset(s mode)   mode: allow, deny, hold (Start's answer waits for Approve), absent (no portal)
  Approve()       answers the held Start (allowed)
  CloseSession()  the desktop ends the session
  Keys() -> a(iu) the key codes pressed, with their state
  Counts() -> (iii) sessions created, consent dialogs shown, restore tokens taken
  Tokens() -> as  the restore tokens the client brought
"""
import sys

from gi.repository import Gio, GLib

PORTAL_XML = """
<node>
  <interface name="org.freedesktop.portal.RemoteDesktop">
    <method name="CreateSession"><arg type="a{sv}" direction="in"/><arg type="o" direction="out"/></method>
    <method name="SelectDevices"><arg type="o" direction="in"/><arg type="a{sv}" direction="in"/><arg type="o" direction="out"/></method>
    <method name="Start"><arg type="o" direction="in"/><arg type="s" direction="in"/><arg type="a{sv}" direction="in"/><arg type="o" direction="out"/></method>
    <method name="NotifyKeyboardKeycode"><arg type="o" direction="in"/><arg type="a{sv}" direction="in"/><arg type="i" direction="in"/><arg type="u" direction="in"/></method>
    <property name="version" type="u" access="read"/>
    <property name="AvailableDeviceTypes" type="u" access="read"/>
  </interface>
</node>
"""
STANDIN_XML = """
<node>
  <interface name="org.vuro.StandIn">
    <method name="Reset"><arg type="s" direction="in"/></method>
    <method name="Approve"/>
    <method name="CloseSession"/>
    <method name="Keys"><arg type="a(iu)" direction="out"/></method>
    <method name="Counts"><arg type="(iii)" direction="out"/></method>
    <method name="Tokens"><arg type="as" direction="out"/></method>
  </interface>
</node>
"""
PATH = "/org/freedesktop/portal/desktop"


class Portal:
    def __init__(self, bus):
        self.bus = bus
        self.mode = "allow"
        self.owned = False
        self.issued = set()
        self.reset("allow")

    def reset(self, mode):
        self.mode = mode
        self.keys, self.sessions, self.dialogs, self.taken, self.tokens = [], 0, 0, 0, []
        self.session, self.started, self.restore, self.held = None, False, None, None
        if (mode == "absent") == self.owned:
            self.name("ReleaseName" if self.owned else "RequestName", "org.freedesktop.portal.Desktop")
            self.owned = not self.owned

    def name(self, method, name):
        args = GLib.Variant("(s)", (name,)) if method == "ReleaseName" else GLib.Variant("(su)", (name, 4))
        self.bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", method,
                           args, None, Gio.DBusCallFlags.NONE, -1, None)

    def request_path(self, sender, options):
        token = options.get("handle_token", "t")
        return "%s/request/%s/%s" % (PATH, sender[1:].replace(".", "_"), token)

    def respond(self, path, response, results):
        self.bus.emit_signal(None, path, "org.freedesktop.portal.Request", "Response",
                             GLib.Variant("(ua{sv})", (response, results)))

    def call(self, conn, sender, path, iface, method, params, invocation):
        if iface == "org.vuro.StandIn":
            return self.standin(method, params, invocation)
        if iface == "org.freedesktop.DBus.Properties":
            invocation.return_value(GLib.Variant("(v)", (GLib.Variant("u", 2),)))
            return
        if method == "CreateSession":
            (options,) = params.unpack()
            req = self.request_path(sender, options)
            self.sessions += 1
            self.session = "%s/session/%s/%s" % (PATH, sender[1:].replace(".", "_"),
                                                 options.get("session_handle_token", "s"))
            self.started = False
            invocation.return_value(GLib.Variant("(o)", (req,)))
            self.respond(req, 0, {"session_handle": GLib.Variant("s", self.session)})
        elif method == "SelectDevices":
            session, options = params.unpack()
            req = self.request_path(sender, options)
            self.restore = options.get("restore_token")
            if self.restore is not None:
                self.tokens.append(self.restore)
            invocation.return_value(GLib.Variant("(o)", (req,)))
            self.respond(req, 0, {})
        elif method == "Start":
            session, parent, options = params.unpack()
            req = self.request_path(sender, options)
            invocation.return_value(GLib.Variant("(o)", (req,)))
            if self.restore in self.issued:
                self.taken += 1
                self.grant(req)
                return
            self.dialogs += 1
            if self.mode == "deny":
                self.respond(req, 1, {})
            elif self.mode == "hold":
                self.held = req
            else:
                self.grant(req)
        elif method == "NotifyKeyboardKeycode":
            session, options, code, state = params.unpack()
            if session != self.session or not self.started:
                invocation.return_dbus_error("org.freedesktop.portal.Error.Failed", "no such session")
                return
            self.keys.append((code, state))
            invocation.return_value(None)

    def grant(self, req):
        token = "token-%d" % (len(self.issued) + 1)
        self.issued.add(token)
        self.started = True
        self.respond(req, 0, {"devices": GLib.Variant("u", 1), "restore_token": GLib.Variant("s", token)})

    def standin(self, method, params, invocation):
        if method == "Reset":
            self.reset(params.unpack()[0])
            invocation.return_value(None)
        elif method == "Approve":
            if self.held:
                self.grant(self.held)
                self.held = None
            invocation.return_value(None)
        elif method == "CloseSession":
            if self.session:
                self.bus.emit_signal(None, self.session, "org.freedesktop.portal.Session", "Closed",
                                     GLib.Variant("(a{sv})", ({},)))
                self.session, self.started = None, False
            invocation.return_value(None)
        elif method == "Keys":
            invocation.return_value(GLib.Variant("(a(iu))", (self.keys,)))
        elif method == "Counts":
            invocation.return_value(GLib.Variant("((iii))", ((self.sessions, self.dialogs, self.taken),)))
        elif method == "Tokens":
            invocation.return_value(GLib.Variant("(as)", (self.tokens,)))


def main():
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    portal = Portal(bus)
    for xml, path in ((PORTAL_XML, PATH), (STANDIN_XML, "/standin")):
        for iface in Gio.DBusNodeInfo.new_for_xml(xml).interfaces:
            bus.register_object(path, iface, portal.call, None, None)
    portal.name("RequestName", "org.vuro.StandIn")
    print("ready", flush=True)
    GLib.MainLoop().run()


if __name__ == "__main__":
    sys.exit(main())
