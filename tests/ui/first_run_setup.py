"""Reads and drives the setup window of a first run over AT-SPI (see first-run-setup.sh).

argv: the pid of vuro, its log file, a recording of speech to play into the microphone.
"""
import ctypes
import subprocess
import sys
import time

from atspi_support import Atspi, app, check, finish, focus_window, focused, recording, text_of, wait_for, wait_showing, \
    windows

Atspi.set_timeout(800, 800)
pid, log, speech = int(sys.argv[1]), sys.argv[2], sys.argv[3]


def find(role, name, timeout=5.0):
    return wait_showing(root, role, name, timeout)


def logged(text):
    try:
        with open(log, encoding="utf-8") as f:
            return f.read().count(text)
    except OSError:
        return 0


def keys(*steps):
    """Key codes through XTest: ("down", 108), ("up", 108); right Alt is 108."""
    x = ctypes.CDLL("libX11.so.6")
    t = ctypes.CDLL("libXtst.so.6")
    x.XOpenDisplay.restype = ctypes.c_void_p
    d = ctypes.c_void_p(x.XOpenDisplay(None))
    for what, code in steps:
        t.XTestFakeKeyEvent(d, code, 1 if what == "down" else 0, 0)
        x.XSync(d, 0)
    x.XCloseDisplay(d)


# The window opens once the sound server has answered; the speech model loads meanwhile.
root = app(pid, 30, 0.1)
check(root is not None, "the application is on the accessibility bus")
if root is not None:
    title = find("label", "Give Vuro access", 20)
    check(title is not None, "the setup window opens with its title")
    ask = find("push button", "Microphone: Open Settings")
    check(ask is not None, "the Microphone row asks to open the settings")
    check(find("image", "Accessibility allowed") is not None, "Accessibility shows its check mark")
    check(find("label", "Allow the above first.", 1) is not None, "the practice box says what to do first")

    subprocess.run(["gsettings", "set", "org.gnome.desktop.privacy", "disable-microphone", "false"], check=True)
    switched = time.time()
    granted = find("image", "Microphone allowed", 5)
    took = time.time() - switched
    check(granted is not None, "switching the microphone on shows its check mark")
    print("microphone granted shown after %.2f s" % took)
    check(took < 2.0, "the grant shows within about a second (%.2f s)" % took)
    check(find("label", "Vuro is ready", 1) is not None, "the title says ready")
    check(find("push button", "Done", 1) is not None, "the closing button reads Done")

    # The practice box has the focus: a dictation spoken now lands in it.
    box = find("text", "Try it here")
    if check(box is not None, "the practice box") and check(
            focused(box), "the practice box has the focus"):
        check(wait_for(lambda: logged("speech model ready"), 30), "the speech model got ready")
        found = windows(pid, "--name", "^Vuro$")
        if found:
            focus_window(found[-1])
        before = logged("dictation how=mac")
        keys(("down", 108))
        check(wait_for(lambda: recording(pid)), "the key opens the microphone")
        # The speech ends in the half second of quiet in which the speaker lets go.
        subprocess.run(["paplay", "--device=feed", speech], check=True)
        keys(("up", 108))
        wait_for(lambda: "Go forward ten meters." in text_of(box), 20, root)
        text = text_of(box)
        check(logged("dictation how=mac") > before, "the dictation finished")
        check("Go forward ten meters." in text, "the words landed in the practice box (%r)" % text)

finish("ok")
