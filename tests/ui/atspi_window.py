"""Checks the main window of the running program over AT-SPI.

argv[1]: the program's pid; argv[2]: a FIFO on which "new note" is said once the sections are
checked, so the caller picks New Note from the tray; then the recording badge must show.
Or argv[2] "frame" and X Y WIDTH HEIGHT: only checks where the window is and its size.
"""
import re
import sys
import time
import warnings

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

Atspi.set_timeout(1000, 1000)
pid = int(sys.argv[1])
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL:", what, file=sys.stderr)
    return ok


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
        try:
            for i in range(o.get_child_count()):
                stack.append(o.get_child_at_index(i))
        except GLib.Error:
            pass


def showing(o):
    return o.get_state_set().contains(Atspi.StateType.SHOWING)


def find(root, role, name, prefix=False):
    """The first node of the role and name that is on screen (hidden items stay in the tree)."""
    for o in nodes(root):
        try:
            got = o.get_name() or ""
            if o.get_role_name() == role and (got.startswith(name) if prefix else got == name) and showing(o):
                return o
        except GLib.Error:
            continue  # a page that was left takes its items with it while the tree is walked
    return None


def wait_for(what, timeout=10.0):
    deadline = time.time() + timeout
    while time.time() < deadline:
        try:
            found = what()
        except GLib.Error:
            found = None
        if found is not None:
            return found
        time.sleep(0.1)
    return None


def main_window():
    root = app()
    if root is None:
        return None
    for i in range(root.get_child_count()):
        frame = root.get_child_at_index(i)
        if frame is not None and frame.get_role_name() == "frame" and find(frame, "push button", "Dictation"):
            return frame
    return None


def press(o):
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", DeprecationWarning)
        names = [Atspi.Action.get_action_name(o, i) for i in range(Atspi.Action.get_n_actions(o))]
    if check("Press" in names, "%r offers Press (it offers %r)" % (o.get_name(), names)):
        Atspi.Action.do_action(o, names.index("Press"))


def selected(o):
    return o is not None and o.get_state_set().contains(Atspi.StateType.SELECTED)


frame = wait_for(main_window, 20)
if sys.argv[2] == "frame":
    want = tuple(int(v) for v in sys.argv[3:7])
    if check(frame is not None, "Open Vuro shows the main window again"):
        e = frame.get_extents(Atspi.CoordType.SCREEN)
        check((e.x, e.y, e.width, e.height) == want, "the window stands at %r (it is at %r)"
              % (want, (e.x, e.y, e.width, e.height)))
    sys.exit(1 if failures else 0)
steps = open(sys.argv[2], "w")
if check(frame is not None, "Open Vuro shows the main window on the accessibility bus"):
    check(frame.get_name() == "Vuro", "the window is titled Vuro (it is %r)" % frame.get_name())
    extents = frame.get_extents(Atspi.CoordType.SCREEN)
    check((extents.width, extents.height) == (1000, 700),
          "the window's content is 1000 x 700 (it is %d x %d)" % (extents.width, extents.height))
    check(selected(find(frame, "push button", "Dictation")), "Dictation is selected at first")
    for name in ("Notes", "Dictionary", "Settings", "Dictation"):
        item = find(frame, "push button", name)
        if not check(item is not None, "the sidebar has %s" % name):
            continue
        press(item)
        check(wait_for(lambda: True if selected(find(frame, "push button", name)) else None, 5),
              "pressing %s selects it" % name)
        others = [n for n in ("Dictation", "Notes", "Dictionary", "Settings") if n != name]
        check(not any(selected(find(frame, "push button", n)) for n in others), "only %s is selected" % name)
    check(find(frame, "push button", "Recording") is None, "no badge while nothing records")
    for title in ("Set up Vuro", "Allow the microphone", "Record a note"):
        check(find(frame, "label", title) or find(frame, "push button", title) or find(frame, "heading", title),
              "the checklist shows %r" % title)

steps.write("new note\n")
steps.flush()
if frame is not None:
    badge = wait_for(lambda: find(frame, "push button", "Recording"), 15)
    if check(badge is not None, "New Note shows the recording badge"):
        clock = badge.get_description() or ""
        check(re.match(r"^0:0\d$", clock) is not None, "the badge's clock reads %r" % clock)
    check(wait_for(lambda: True if selected(find(frame, "push button", "Notes")) else None, 5),
          "New Note shows the Notes section")
sys.exit(1 if failures else 0)
