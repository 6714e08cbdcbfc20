"""Presses the Home page's controls over AT-SPI and reads what the page asked of its owner.

stdin: the lines vuro_render --show prints ("shown", "copied <text>", "sign-in requested").
argv[1]: the pid of vuro_render, to find it on the accessibility bus and to stop it.
"""
import os
import select
import signal
import sys
import time
import warnings

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

Atspi.set_timeout(500, 500)
pid = int(sys.argv[1])
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL:", what, file=sys.stderr)


def line(timeout=5.0):
    ready, _, _ = select.select([sys.stdin], [], [], timeout)
    return sys.stdin.readline().strip() if ready else None


def app():
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        a = desktop.get_child_at_index(i)
        if a is not None and a.get_process_id() == pid:
            return a
    return None


def nodes(root):
    stack = [root]
    while stack:
        o = stack.pop()
        if o is None:
            continue
        yield o
        for i in range(o.get_child_count()):
            stack.append(o.get_child_at_index(i))


def find(root, role, name):
    for o in nodes(root):
        if o.get_role_name() == role and o.get_name() == name:
            return o
    return None


def press(o):
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", DeprecationWarning)  # the only call for action names here
        names = [Atspi.Action.get_action_name(o, i) for i in range(Atspi.Action.get_n_actions(o))]
    check("Press" in names, "%r offers Press (it offers %r)" % (o.get_name(), names))
    if "Press" in names:
        Atspi.Action.do_action(o, names.index("Press"))


def texts(root):
    out = []
    for o in nodes(root):
        out.append(o.get_name() or "")
        if o.get_role_name() == "text":
            n = Atspi.Text.get_character_count(o)
            out.append(Atspi.Text.get_text(o, 0, n).replace("\u2029", "\n"))
    return out


check(line(20) == "shown", "the page is shown")
deadline = time.time() + 10
root = None
while time.time() < deadline and root is None:
    root = app()
    if root is None:
        time.sleep(0.05)
check(root is not None, "the page is on the accessibility bus")
if root is not None:
    frame = None
    for o in nodes(root):
        if o.get_role_name() in ("frame", "filler", "window") and o.get_name() == "Vuro":
            frame = o
            break
    check(frame is not None, "the window is named Vuro")
    shown = texts(root)
    for t in ("Dictation", "Today", "Yesterday", "Sign in to clean up what you dictate and to dictate in Bulgarian."):
        check(t in shown, "%r is readable" % t)

    sign_in = find(root, "push button", "Sign in")
    check(sign_in is not None, "a push button named Sign in")
    if sign_in is not None:
        press(sign_in)
        check(line() == "sign-in requested", "pressing Sign in asks for the settings")

    copy = find(root, "push button", "Copy")
    check(copy is not None, "a push button named Copy")
    if copy is not None:
        press(copy)
        got = line()
        check(got is not None and got.startswith("copied "), "pressing Copy copies a row's final text (%r)" % got)

    row = find(root, "push button", "- Buy milk\n- Call the bank\n- Book the train")
    check(row is not None, "the command's row is a push button named by its text")
    if row is not None:
        press(row)
        deadline = time.time() + 5
        heard = False
        while time.time() < deadline and not heard:
            root.clear_cache()
            heard = "Heard: make this a bulleted list" in texts(root)
            if not heard:
                time.sleep(0.05)
        check(heard, "pressing a row shows what was heard")
        if not heard:
            print([t for t in texts(root) if t], file=sys.stderr)

os.kill(pid, signal.SIGTERM)
if failures:
    sys.exit(1)
print("ok")
