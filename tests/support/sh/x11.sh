# X11 helpers of the end-to-end scripts, on the display in $DISPLAY.
#   . tests/support/sh/x11.sh

# The window manager's active window, which a desktop without one does not set.
activate() {
  /usr/bin/python3 - "$1" <<'PY'
import ctypes, sys
x = ctypes.CDLL("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
d = x.XOpenDisplay(None)
x.XInternAtom.restype = ctypes.c_ulong
x.XDefaultRootWindow.restype = ctypes.c_ulong
root = x.XDefaultRootWindow(ctypes.c_void_p(d))
atom = x.XInternAtom(ctypes.c_void_p(d), b"_NET_ACTIVE_WINDOW", 0)
value = ctypes.c_long(int(sys.argv[1]))
x.XChangeProperty(ctypes.c_void_p(d), ctypes.c_ulong(root), ctypes.c_ulong(atom), ctypes.c_ulong(33), 32, 0,
                  ctypes.byref(value), 1)
x.XCloseDisplay(ctypes.c_void_p(d))
PY
}
# Keys by their codes (right Alt is 108 whatever the keymap calls it), through XTest, in one
# process so that short taps keep their timing: "down 108", "up 108", "wait 0.1", ...
keys() {
  /usr/bin/python3 - "$@" <<'PY'
import ctypes, sys, time
x = ctypes.CDLL("libX11.so.6")
t = ctypes.CDLL("libXtst.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
d = ctypes.c_void_p(x.XOpenDisplay(None))
steps = sys.argv[1:]
for what, value in zip(steps[::2], steps[1::2]):
    if what == "wait":
        time.sleep(float(value))
    else:
        t.XTestFakeKeyEvent(d, int(value), 1 if what == "down" else 0, 0)
        x.XSync(d, 0)
x.XCloseDisplay(d)
PY
}
key() { keys "$1" "$2"; }
