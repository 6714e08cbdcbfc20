"""Drives a note's page over AT-SPI: tabs, recording, questions, stop and delete.

stdin: the lines vuro_note_page_show prints ("shown", "copied <text>", "recording",
"stopped", "deleted").
argv[1]: the pid of vuro_note_page_show, to find it on the accessibility bus and to stop it.
"""
import os
import select
import signal
import subprocess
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
    return ok


def line(timeout=5.0):
    ready, _, _ = select.select([sys.stdin], [], [], timeout)
    return sys.stdin.readline().strip() if ready else None


def wait_line(wanted, timeout=10.0):
    deadline = time.time() + timeout
    while time.time() < deadline:
        got = line(max(0.05, deadline - time.time()))
        if got == wanted:
            return True
    return False


def app():
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        a = desktop.get_child_at_index(i)
        if a is not None and a.get_process_id() == pid:
            return a
    return None


def nodes(root):
    """The nodes on screen: Qt also lists the items it hides."""
    stack = [root]
    while stack:
        o = stack.pop()
        if o is None or not o.get_state_set().contains(Atspi.StateType.VISIBLE):
            continue
        yield o
        for i in range(o.get_child_count()):
            stack.append(o.get_child_at_index(i))


def find(root, role, name):
    for o in nodes(root):
        if (role is None or o.get_role_name() == role) and o.get_name() == name:
            return o
    return None


def texts(root):
    out = []
    for o in nodes(root):
        out.append(o.get_name() or "")
        if o.get_role_name() == "text":
            n = Atspi.Text.get_character_count(o)
            out.append(Atspi.Text.get_text(o, 0, n).replace("\u2029", "\n"))
    return out


def wait_for(root, test, timeout=10.0):
    deadline = time.time() + timeout
    while time.time() < deadline:
        root.clear_cache()
        got = test()
        if got:
            return got
        time.sleep(0.05)
    return None


def wait_node(root, role, name, timeout=10.0):
    return wait_for(root, lambda: find(root, role, name), timeout)


def wait_text(root, text, timeout=10.0):
    ok = wait_for(root, lambda: any(text in t for t in texts(root)), timeout)
    if not ok:
        print([t for t in texts(root) if t], file=sys.stderr)
    return ok


def press(o, what):
    if not check(o is not None, "%s is there" % what):
        return
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", DeprecationWarning)
        names = [Atspi.Action.get_action_name(o, i) for i in range(Atspi.Action.get_n_actions(o))]
    if check("Press" in names, "%s offers Press (it offers %r)" % (what, names)):
        Atspi.Action.do_action(o, names.index("Press"))


check(line(20) == "shown", "the page is shown")
root = None
deadline = time.time() + 10
while time.time() < deadline and root is None:
    root = app()
    if root is None:
        time.sleep(0.05)
check(root is not None, "the page is on the accessibility bus")
if root is not None:
    check(wait_text(root, "Design review"), "the title is readable")
    check(wait_text(root, "Yes, the header first."), "the transcript is readable")
    for t in ("Me  0:00", "Them  0:06", "Ask people before you record them."):
        check(t in texts(root), "%r is readable" % t)

    tab = find(root, None, "My notes")
    press(tab, "the My notes tab")
    check(wait_for(root, lambda: [o for o in nodes(root) if o.get_name() == "My notes" and o.get_role_name() == "text"])
          is not None, "the typed notes editor shows")
    press(find(root, None, "Summary"), "the Summary tab")
    check(wait_text(root, "No summary yet."), "the summary tab shows there is none")
    check(find(root, "push button", "Write summary") is not None, "Write summary is offered")
    press(find(root, None, "Transcript"), "the Transcript tab")
    check(wait_node(root, "push button", "Copy transcript") is not None, "the transcript's copy button shows")

    press(find(root, "push button", "Resume"), "Resume")
    check(wait_line("recording"), "the note records")
    check(wait_text(root, "live sentence 2"), "the live transcript grows")
    miss = wait_node(root, "push button", "What did I miss?")
    press(miss, "What did I miss?")
    check(wait_text(root, "You missed the"), "the answer to What did I miss? is shown")
    check(wait_text(root, "What did I miss?"), "the question is shown on its card")

    # A typed question, sent with Return from the keyboard.
    field = find(root, "text", "Ask anything")
    if check(field is not None, "the question field is there"):
        wid = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid), "--name", "Vuro"],
                             capture_output=True, text=True).stdout.split()
        if check(len(wid) > 0, "the window is found"):
            subprocess.run(["xdotool", "windowfocus", "--sync", wid[-1]], check=False)
        Atspi.Component.grab_focus(field)
        subprocess.run(["xdotool", "type", "--delay", "20", "Who owns the budget?"], check=False)
        subprocess.run(["xdotool", "key", "Return"], check=False)
        check(wait_text(root, "Who owns the budget?"), "the typed question is shown on its card")
        cards = wait_for(root, lambda: [o for o in nodes(root)
                                        if (o.get_name() or "").startswith("You missed the")][1:])
        check(cards, "both questions have their answers")

    press(find(root, "push button", "Stop"), "Stop")
    check(wait_line("stopped"), "the recording stops")
    check(wait_text(root, "We agreed to ship on Friday."), "the summary is written after the stop")
    check(wait_node(root, "push button", "Resume") is not None, "the record button reads Resume")

    press(find(root, "push button", "More"), "the More menu")
    item = wait_node(root, "menu item", "Delete note\u2026")
    press(item, "Delete note…")
    check(wait_text(root, "Delete \"Design review\"?"), "the confirmation names the note")
    press(wait_node(root, "push button", "Delete note"), "the confirmation's Delete note")
    check(wait_line("deleted"), "the note is deleted after the confirmation")

os.kill(pid, signal.SIGTERM)
if failures:
    sys.exit(1)
print("ok")
