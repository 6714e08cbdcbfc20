#!/usr/bin/python3
# A GTK window with a text field and a password field for the desktop tests, driven by
# one command per line on standard input; each command answers one line on standard output.
#   focus field|secret        give the field the keyboard focus
#   set field|secret TEXT     replace the text (TEXT is a JSON string)
#   select field A B          select code points A..B (A == B: the caret at A)
#   get field|secret          answer the text as a JSON string
#   copy TEXT                 put TEXT on the clipboard, owned by this window
#   clipboard                 answer the clipboard's text as a JSON string (null: none)
#   late on|off               (started with --late) the password field says what kind of
#                             field it is only after 1.5 s, later than any reader waits
import json
import sys
import time

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("Gdk", "3.0")
gi.require_version("GdkX11", "3.0")
from gi.repository import Gdk, GdkX11, GLib, Gtk  # noqa: E402,F401

GLib.set_prgname("vuro-test-field")
GLib.set_application_name("Vuro Test Field")

late = {"on": False}


class LateAccessible(Gtk.EntryAccessible):
    """A field of an application too busy to say in time what kind of field it is."""

    def do_get_role(self):
        if late["on"]:
            time.sleep(1.5)
        return Gtk.EntryAccessible.do_get_role(self)


class LateEntry(Gtk.Entry):
    pass


LateEntry.set_accessible_type(LateAccessible)

window = Gtk.Window(title="Test field")
box = Gtk.Box(orientation=Gtk.Orientation.VERTICAL)
secret = LateEntry() if "--late" in sys.argv else Gtk.Entry()
fields = {"field": Gtk.Entry(), "secret": secret}
fields["field"].set_placeholder_text("Message")
fields["secret"].set_visibility(False)
for entry in fields.values():
    box.pack_start(entry, False, False, 0)
window.add(box)
window.connect("destroy", Gtk.main_quit)
clipboard = Gtk.Clipboard.get(Gdk.SELECTION_CLIPBOARD)


def answer(text):
    sys.stdout.write(text + "\n")
    sys.stdout.flush()


def command(line):
    words = line.split(" ", 2)
    op = words[0]
    if op == "focus":
        window.present()
        fields[words[1]].grab_focus()
        answer("ok")
    elif op == "set":
        fields[words[1]].set_text(json.loads(words[2]))
        answer("ok")
    elif op == "select":
        a, b = (int(x) for x in words[2].split(" "))
        fields[words[1]].select_region(a, b)
        if a == b:
            fields[words[1]].set_position(a)
        answer("ok")
    elif op == "get":
        answer(json.dumps(fields[words[1]].get_text()))
    elif op == "copy":
        clipboard.set_text(json.loads(line[len("copy "):]), -1)
        answer("ok")
    elif op == "clipboard":
        answer(json.dumps(clipboard.wait_for_text()))
    elif op == "late":
        late["on"] = words[1] == "on"
        answer("ok")
    else:
        answer("unknown " + op)


def readable(source, condition):
    line = sys.stdin.readline()
    if not line:
        Gtk.main_quit()
        return False
    command(line.rstrip("\n"))
    return True


told = []


def mapped(widget, event):
    # Once: under Wayland the window is mapped again when it is presented. There is no X
    # window id there: the tests find the window by its process.
    if told:
        return
    told.append(True)
    gdk_window = window.get_window()
    answer("ready %d" % (gdk_window.get_xid() if isinstance(gdk_window, GdkX11.X11Window) else 0))


window.connect("map-event", mapped)
GLib.io_add_watch(sys.stdin, GLib.IO_IN | GLib.IO_HUP, readable)
window.show_all()
Gtk.main()
