#!/usr/bin/python3
"""The real program's main window, timed from outside in the headless desktop of the tests.

    window.py VURO HOME TRAY_HOST   (the desktop's environment already in force)

Starts the stand-in tray host and `vuro` on HOME, then: launch to the tray item; launch to the
notes published by their background load (the store's log line), with the longest tray menu round
trip meanwhile (a D-Bus call answered on the main thread); "Open Vuro" from the tray menu to the window's first frame on screen;
the sidebar's Notes to the notes list on screen; wheel scrolling of the notes list and of the
Home history, with the program's own frame times (Qt's render-loop timing log); the resident
memory. The scene graph is drawn by the software renderer unless QT_QUICK_BACKEND says otherwise.
A frame counts as on screen when the window's pixels in the page panel have changed (read with
XGetImage about every millisecond); "to the last change" is the last change before the panel
stayed the same for 300 ms. VURO_BENCH_SHOTS=DIR keeps the window's pictures there.
"""
import ctypes
import os
import re
import subprocess
import sys
import time

vuro, home, tray_host = sys.argv[1:4]

x = ctypes.CDLL("libX11.so.6")
xt = ctypes.CDLL("libXtst.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XDefaultRootWindow.restype = ctypes.c_ulong
x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x.XGetImage.restype = ctypes.c_void_p
x.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint, ctypes.c_uint,
                        ctypes.c_ulong, ctypes.c_int]
x.XFree.argtypes = [ctypes.c_void_p]
x.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_ulong),
                         ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)), ctypes.POINTER(ctypes.c_uint)]
x.XFetchName.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_char_p)]
x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
x.XSetErrorHandler.argtypes = [ctypes.c_void_p]
xt.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int, ctypes.c_ulong]
xt.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]


class XWindowAttributes(ctypes.Structure):
    _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int), ("height", ctypes.c_int),
                ("border_width", ctypes.c_int), ("depth", ctypes.c_int), ("visual", ctypes.c_void_p),
                ("root", ctypes.c_ulong), ("c_class", ctypes.c_int), ("bit_gravity", ctypes.c_int),
                ("win_gravity", ctypes.c_int), ("backing_store", ctypes.c_int), ("backing_planes", ctypes.c_ulong),
                ("backing_pixel", ctypes.c_ulong), ("save_under", ctypes.c_int), ("colormap", ctypes.c_ulong),
                ("map_installed", ctypes.c_int), ("map_state", ctypes.c_int), ("all_event_masks", ctypes.c_long),
                ("your_event_mask", ctypes.c_long), ("do_not_propagate_mask", ctypes.c_long),
                ("override_redirect", ctypes.c_int), ("screen", ctypes.c_void_p)]


class XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int), ("format", ctypes.c_int),
                ("data", ctypes.POINTER(ctypes.c_char)), ("byte_order", ctypes.c_int), ("bitmap_unit", ctypes.c_int),
                ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int), ("depth", ctypes.c_int),
                ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int)]


x.XGetWindowAttributes.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(XWindowAttributes)]
ERRORS = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)(lambda d, e: 0)
x.XSetErrorHandler(ERRORS)
display = ctypes.c_void_p(x.XOpenDisplay(None))
root = x.XDefaultRootWindow(display)


def now():
    return time.monotonic_ns() / 1e6


def viewable_names():
    r, p = ctypes.c_ulong(), ctypes.c_ulong()
    children, n = ctypes.POINTER(ctypes.c_ulong)(), ctypes.c_uint()
    x.XQueryTree(display, root, ctypes.byref(r), ctypes.byref(p), ctypes.byref(children), ctypes.byref(n))
    names = []
    for i in range(n.value):
        title = ctypes.c_char_p()
        a = XWindowAttributes()
        if x.XGetWindowAttributes(display, children[i], ctypes.byref(a)) and a.map_state == 2:
            x.XFetchName(display, children[i], ctypes.byref(title))
            names.append(f"{title.value!r} {a.width}x{a.height}")
    return names


def viewable_window(name):
    r, p = ctypes.c_ulong(), ctypes.c_ulong()
    children, n = ctypes.POINTER(ctypes.c_ulong)(), ctypes.c_uint()
    if not x.XQueryTree(display, root, ctypes.byref(r), ctypes.byref(p), ctypes.byref(children), ctypes.byref(n)):
        return None
    found = None
    for i in range(n.value):
        w = children[i]
        title = ctypes.c_char_p()
        if x.XFetchName(display, w, ctypes.byref(title)) and title.value == name.encode():
            a = XWindowAttributes()
            if x.XGetWindowAttributes(display, w, ctypes.byref(a)) and a.map_state == 2 and a.width > 300:
                found = (w, a)
    if children:
        x.XFree(children)
    return found


def pixels(w, left, top, width, height):
    image = x.XGetImage(display, w, left, top, width, height, 0xFFFFFFFF, 2)
    if not image:
        return None
    img = XImage.from_address(image)
    data = ctypes.string_at(img.data, img.bytes_per_line * img.height)
    # What XDestroyImage (a macro) does for an image of the client's own memory.
    x.XFree(ctypes.cast(img.data, ctypes.c_void_p))
    x.XFree(ctypes.c_void_p(image))
    return data


class Tray:
    def __init__(self):
        self.p = subprocess.Popen([sys.executable, tray_host], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        assert self.p.stdout.readline().strip() == "ready"

    def ask(self, line):
        self.p.stdin.write(line + "\n")
        self.p.stdin.flush()
        return self.p.stdout.readline().strip()


def launch(env):
    out = open(os.path.join(home, "app.out"), "a")
    start = now()
    app = subprocess.Popen([vuro], env=env, stdout=out, stderr=subprocess.STDOUT)
    return app, start


def wait_tray(tray, start):
    for _ in range(20000):
        if tray.ask("menu") != "none":
            return now() - start
        time.sleep(0.005)
    sys.exit("no tray item")


# The sidebar's Notes item, in the window.
NOTES_ITEM = (80, 165)
# The window's panel: the page area right of the 260 px sidebar.
PANEL = (300, 60, 60, 500)


def wait_drawn(start, before=None, timeout=30000, settle=300):
    """From `start`: milliseconds until the window's panel first shows something other than `before`
    (or, without it, more than a single colour), and until its last change before it stayed the
    same for `settle` ms; then what it shows and the window."""
    first = last = None
    shown = before
    while now() - start < timeout:
        found = viewable_window("Vuro")
        data = pixels(found[0], *PANEL) if found else None
        t = now()
        if data is not None:
            if first is None:
                if (before is None and len(set(data[i:i + 4] for i in range(0, len(data), 4))) > 2) or (
                        before is not None and data != before):
                    first = last = t
                    shown = data
            elif data != shown:
                last = t
                shown = data
            elif t - last >= settle:
                return first - start, last - start, shown, found
        time.sleep(0.0005)
    sys.exit("nothing drawn; shown: " + ", ".join(viewable_names()))


def settle(w, quiet=300):
    """Waits until the panel stayed the same for `quiet` ms (a scroll's glide has ended)."""
    shown, since = pixels(w, *PANEL), now()
    while now() - since < quiet:
        time.sleep(0.005)
        data = pixels(w, *PANEL)
        if data != shown:
            shown, since = data, now()
    return shown


def png(path, w):
    """The whole window as a PNG, for a look at what was measured."""
    import struct
    import zlib
    a = XWindowAttributes()
    x.XGetWindowAttributes(display, w, ctypes.byref(a))
    data = pixels(w, 0, 0, a.width, a.height)
    rows = b"".join(b"\0" + bytes(v for i in range(y * a.width * 4, (y + 1) * a.width * 4, 4)
                                   for v in (data[i + 2], data[i + 1], data[i])) for y in range(a.height))

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", a.width, a.height, 8, 2, 0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def resident(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) // 1024


def point(w, at):
    a = XWindowAttributes()
    x.XGetWindowAttributes(display, w, ctypes.byref(a))
    xt.XTestFakeMotionEvent(display, -1, a.x + at[0], a.y + at[1], 0)
    x.XSync(display, 0)


def click(w, at):
    point(w, at)
    xt.XTestFakeButtonEvent(display, 1, 1, 0)
    xt.XTestFakeButtonEvent(display, 1, 0, 0)
    x.XSync(display, 0)


def wheel(w, at, steps, gap):
    a = XWindowAttributes()
    x.XGetWindowAttributes(display, w, ctypes.byref(a))
    xt.XTestFakeMotionEvent(display, -1, a.x + at[0], a.y + at[1], 0)
    for _ in range(steps):
        xt.XTestFakeButtonEvent(display, 5, 1, 0)
        xt.XTestFakeButtonEvent(display, 5, 0, 0)
        x.XSync(display, 0)
        time.sleep(gap)


FRAME = re.compile(r"Frame rendered with 'software' renderloop in (\d+)ms, polish=(\d+)")


def frames_since(offset):
    with open(os.path.join(home, "app.out"), errors="replace") as f:
        f.seek(offset)
        text = f.read()
    return [int(m.group(1)) for m in FRAME.finditer(text)]


def log_size():
    return os.path.getsize(os.path.join(home, "app.out"))


def p95(values):
    values = sorted(values)
    return values[min(len(values) - 1, int(0.95 * len(values)))] if values else 0


env = dict(os.environ, HOME=home, QT_LOGGING_RULES="qt.scenegraph.time.renderloop=true")
env.setdefault("QT_QUICK_BACKEND", "software")
tray = Tray()
app, start = launch(env)
print(f"launch to tray item: {wait_tray(tray, start):.0f} ms")

# The notes come from the workers after the tray item: the store logs when they are in. Until
# then the tray menu is read again and again, each a D-Bus round trip through the main thread,
# whose longest tells how long the main thread stalled meanwhile.
LOADED = re.compile(r"notes loaded count=(\d+) ms=(\d+)")
log_path = os.path.join(home, "Library", "Logs", "Vuro.log")
longest, asks = 0.0, 0
while True:
    try:
        with open(log_path, errors="replace") as f:
            loaded = LOADED.search(f.read())
    except FileNotFoundError:
        loaded = None
    if loaded:
        break
    if now() - start > 300000:
        sys.exit("the notes never came in")
    asked = now()
    tray.ask("menu")
    longest, asks = max(longest, now() - asked), asks + 1
print(f"launch to the notes published: {now() - start:.0f} ms (the store: {loaded.group(1)} notes in "
      f"{loaded.group(2)} ms); longest tray menu round trip meanwhile: {longest:.0f} ms over {asks}")
start = now()
assert tray.ask("click Open Vuro") == "clicked"
first, settled, _, (w, _) = wait_drawn(start)
print(f"Open Vuro (tray) to first frame: {first:.0f} ms, to the last change: {settled:.0f} ms")
time.sleep(1)
print(f"resident memory, window open on Home: {resident(app.pid)} MB")

# Home history: 300 wheel steps, one every 16 ms.
offset = log_size()
wheel(w, (600, 400), 300, 0.016)
time.sleep(0.5)
f = frames_since(offset)
print(f"Home history wheel scroll: {len(f)} frames, render-loop frame time p95 {p95(f)} ms, worst {max(f or [0])} ms")

# The sidebar's Notes (the second item: y 60 to 90 in the window).
point(w, NOTES_ITEM)
before = settle(w)
shots = os.environ.get("VURO_BENCH_SHOTS")
if shots:
    png(f"{shots}/home.png", w)
start = now()
click(w, NOTES_ITEM)
first, settled, _, _ = wait_drawn(start, before)
print(f"sidebar Notes to the notes list on screen: {first:.0f} ms, to the last change: {settled:.0f} ms")
if shots:
    png(f"{shots}/notes.png", w)
time.sleep(1)
offset = log_size()
wheel(w, (600, 400), 300, 0.016)
time.sleep(0.5)
f = frames_since(offset)
print(f"notes list wheel scroll: {len(f)} frames, render-loop frame time p95 {p95(f)} ms, worst {max(f or [0])} ms")
print(f"resident memory, notes list open: {resident(app.pid)} MB")
app.terminate()
app.wait()
tray.p.terminate()
