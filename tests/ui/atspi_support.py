"""What the AT-SPI test scripts share: the program's node on the bus, walking and searching its
tree, pressing, reading, waiting for a value within a bound, the X server's keys, and the
failures seen so far.

A script imports it from its own folder; its launcher sources atspi-session.sh for the buses.
"""
import select
import subprocess
import sys
import time
import warnings

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL:", what, file=sys.stderr)
    return ok


def finish(done=None):
    """Exits 1 after any failure; else prints done (if given) for the launcher's log."""
    if failures:
        sys.exit(1)
    if done is not None:
        print(done)


def line(timeout=5.0):
    """The next line the program printed, or None when none came in time."""
    ready, _, _ = select.select([sys.stdin], [], [], timeout)
    return sys.stdin.readline().strip() if ready else None


def app(pid, timeout=10.0, step=0.05):
    """The program's application node, waiting for it to join the bus."""
    def joined():
        desktop = Atspi.get_desktop(0)
        for i in range(desktop.get_child_count()):
            a = desktop.get_child_at_index(i)
            if a is not None and a.get_process_id() == pid:
                return a
        return None
    return wait_for(joined, timeout, step=step)


def state(o, which):
    return o.get_state_set().contains(which)


def showing(o):
    return state(o, Atspi.StateType.SHOWING)


def enabled(o):
    return state(o, Atspi.StateType.ENABLED)


def focused(o):
    return state(o, Atspi.StateType.FOCUSED)


def nodes(root, visible=False):
    """Every node below root; with visible, only those marked visible (Qt also lists the items
    it hides), their children included only if they are."""
    stack = [root]
    while stack:
        o = stack.pop()
        if o is None or (visible and not state(o, Atspi.StateType.VISIBLE)):
            continue
        yield o
        for i in range(o.get_child_count()):
            stack.append(o.get_child_at_index(i))


def matches(o, role, name):
    return (role is None or o.get_role_name() == role) and o.get_name() == name


def find(root, role, name, visible=False):
    """The first node of that role (None: any) and name, as the tree stands now."""
    for o in nodes(root, visible):
        if matches(o, role, name):
            return o
    return None


def find_showing(root, role, name):
    # Hidden items stay in Qt's tree, marked as not showing; a screen reader passes them by.
    return [o for o in nodes(root) if matches(o, role, name) and showing(o)]


def wait_for(test, timeout=5.0, root=None, step=0.05):
    """test()'s first true value within timeout seconds, else its last value. The tree follows
    the program a moment later: with root, its cache is cleared before every look."""
    deadline = time.time() + timeout
    torn = 0
    while True:
        if root is not None:
            root.clear_cache()
        try:
            got = test()
        except GLib.Error:
            # A node went away while the tree was read (a row removed): that look saw nothing
            # whole, so it decides nothing, even at the deadline; read the tree again.
            torn += 1
            if torn > 20:
                raise
            time.sleep(step)
            continue
        if got or time.time() >= deadline:
            return got
        time.sleep(step)


def wait_showing(root, role, name, timeout=5.0):
    """The first showing node of that role and name, waiting for it to come."""
    return wait_for(lambda: next(iter(find_showing(root, role, name)), None), timeout, root)


def settle(read, want, timeout=5.0, step=0.05):
    """read() once it gives want, else what it gives at the end of the wait."""
    last = []

    def reached():
        last[:] = [read()]
        return last[0] == want
    wait_for(reached, timeout, step=step)
    return last[0]


def recording(pid):
    """Whether the program has a recording stream open on the sound server: its microphone."""
    listing = subprocess.run(["pactl", "list", "source-outputs"], capture_output=True, text=True).stdout
    return 'application.process.id = "%d"' % pid in listing


def actions(o):
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", DeprecationWarning)  # the only call for action names here
        return [Atspi.Action.get_action_name(o, i) for i in range(Atspi.Action.get_n_actions(o))]


def act(o, action="Press", what=None):
    """Does the node's action, a failure if it offers none of that name."""
    names = actions(o)
    if check(action in names, "%s offers %s (it offers %r)" % (what or repr(o.get_name()), action, names)):
        Atspi.Action.do_action(o, names.index(action))
        return True
    return False


def press(o, what=None):
    return act(o, "Press", what)


def text_of(o):
    return Atspi.Text.get_text(o, 0, Atspi.Text.get_character_count(o))


def texts(root, only_showing=False, visible=False, fields=True):
    """What a screen reader reads: every node's name and, with fields, each text's contents."""
    out = []
    for o in nodes(root, visible):
        if only_showing and not showing(o):
            continue
        out.append(o.get_name() or "")
        if fields and o.get_role_name() == "text":
            out.append(text_of(o).replace("\u2029", "\n"))
    return out


def xdotool(*args, check=False, timeout=20):
    """xdotool's output: keys and pointer straight to the X server (XTest), as a user's own."""
    return subprocess.run(["xdotool", *args], check=check, capture_output=True, text=True,
                          timeout=timeout).stdout


def windows(pid, *search):
    """The X windows of the program; search: xdotool search's further words ("--name", "^Vuro$")."""
    return xdotool("search", "--pid", str(pid), *search).split()


def focus_window(window):
    # With no window manager nothing gives a window the X focus but this.
    xdotool("windowfocus", "--sync", window)
