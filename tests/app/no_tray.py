"""The main window of a program that runs without a tray, over AT-SPI, driven line by line.

argv[1]: the program's pid. Each line read is one step; each answers one line, "ok" or what
went wrong:
  "window"  the window is on screen with the button that carries the tray menu's items
  "menu WANT"  opens that menu and answers its items, "|" between them ("-" a separator, a
            leading "!" a disabled item), once they read WANT or after a few seconds (the
            tree follows the menu's rows a moment later), then closes it
  "gone"    the button is no longer on screen (a tray carries the menu); "back": it is again
  "choose TITLE"  opens the menu and presses its item of that title
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "ui"))
import atspi_support as s  # noqa: E402
from atspi_support import Atspi  # noqa: E402

Atspi.set_timeout(1000, 1000)
pid = int(sys.argv[1])
root = None


def button():
    return next(iter(s.find_showing(root, "push button", "Vuro")), None)


def items():
    """The open menu's rows from the top; a separator is a row without a name."""
    shown = [o for o in s.nodes(root) if o.get_role_name() in ("menu item", "separator") and s.showing(o)]
    return sorted(shown, key=lambda o: o.get_extents(Atspi.CoordType.SCREEN).y)


def opened():
    b = s.wait_for(button, 5.0, root)
    if b is None:
        return None
    s.press(b, "the menu button")
    return s.wait_for(items, 5.0, root)


def answer(text):
    sys.stdout.write(text + "\n")
    sys.stdout.flush()


for line in sys.stdin:
    step = line.strip()
    if root is None:
        root = s.app(pid, 15.0)
        if root is None:
            answer("the program is not on the accessibility bus")
            continue
    if step == "window":
        answer("ok" if s.wait_for(lambda: s.find_showing(root, "frame", "Vuro") and button(), 10.0, root)
               else "no window with the menu button")
    elif step.startswith("menu "):
        want = step[len("menu "):]
        if not opened():
            answer("no menu")
            continue

        def rows():
            root.clear_cache()
            return "|".join("-" if o.get_role_name() == "separator" or not o.get_name()
                            else ("" if s.enabled(o) else "!") + o.get_name() for o in items())
        read = s.settle(rows, want)
        # Closed as a user would, with Escape in the window (the floating panel is a window of
        # the same name, so each is tried).
        closed = False
        for window in s.windows(pid, "--name", "^Vuro$"):
            s.focus_window(window)
            s.xdotool("key", "Escape")
            closed = s.wait_for(lambda: not items(), 2.0, root)
            if closed:
                break
        answer(read if closed else "the menu did not close: " + read)
    elif step == "gone":
        answer("ok" if s.wait_for(lambda: button() is None, 10.0, root) else "the menu button is still there")
    elif step == "back":
        answer("ok" if s.wait_for(button, 10.0, root) else "the menu button did not come back")
    elif step.startswith("choose "):
        title = step[len("choose "):]
        shown = opened() or []
        item = next((o for o in shown if o.get_name() == title), None)
        if item is None:
            answer("no %s in %s" % (title, [o.get_name() for o in shown]))
            continue
        answer("ok" if s.press(item, title) else "cannot press " + title)
    else:
        answer("unknown " + step)
