#!/usr/bin/python3
# A stand-in XEmbed system tray on the display: it takes the screen's tray selection and tells
# every client, as a tray does when it starts. Prints "ready" once it owns the selection;
# ends (its window and selection going with its connection) when its input closes.
import ctypes
import sys

x = ctypes.CDLL("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XDefaultRootWindow.restype = ctypes.c_ulong
x.XInternAtom.restype = ctypes.c_ulong
x.XCreateSimpleWindow.restype = ctypes.c_ulong
x.XGetSelectionOwner.restype = ctypes.c_ulong


class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class Event(ctypes.Union):
    _fields_ = [("client", ClientMessage), ("pad", ctypes.c_long * 24)]


d = ctypes.c_void_p(x.XOpenDisplay(None))
root = x.XDefaultRootWindow(d)
screen = x.XDefaultScreen(d)
selection = x.XInternAtom(d, b"_NET_SYSTEM_TRAY_S%d" % screen, 0)
manager = x.XInternAtom(d, b"MANAGER", 0)
window = x.XCreateSimpleWindow(d, ctypes.c_ulong(root), 0, 0, 1, 1, 0, 0, 0)
x.XSetSelectionOwner(d, ctypes.c_ulong(selection), ctypes.c_ulong(window), 0)
if x.XGetSelectionOwner(d, ctypes.c_ulong(selection)) != window:
    print("not owner", flush=True)
    sys.exit(1)
event = Event()
event.client.type = 33  # ClientMessage
event.client.window = root
event.client.message_type = manager
event.client.format = 32
event.client.data[0] = 0
event.client.data[1] = selection
event.client.data[2] = window
STRUCTURE_NOTIFY = 1 << 17
x.XSendEvent(d, ctypes.c_ulong(root), 0, ctypes.c_long(STRUCTURE_NOTIFY), ctypes.byref(event))
x.XSync(d, 0)
print("ready", flush=True)
sys.stdin.read()
x.XDestroyWindow(d, ctypes.c_ulong(window))
x.XCloseDisplay(d)
