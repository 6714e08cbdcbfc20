"""Drives a note's page over AT-SPI: tabs, recording, questions, stop and delete.

stdin: the lines vuro_note_page_show prints ("shown", "copied <text>", "recording",
"stopped", "deleted").
argv[1]: the pid of vuro_note_page_show, to find it on the accessibility bus and to stop it.
"""
import os
import signal
import sys
import time

from atspi_support import Atspi, app, check, finish, focus_window, line, nodes, windows, xdotool
import atspi_support

Atspi.set_timeout(500, 500)
pid = int(sys.argv[1])


def wait_line(wanted, timeout=10.0):
    deadline = time.time() + timeout
    while time.time() < deadline:
        got = line(max(0.05, deadline - time.time()))
        if got == wanted:
            return True
    return False


# Only the nodes on screen count here: Qt also lists the items it hides.
def find(root, role, name):
    return atspi_support.find(root, role, name, visible=True)


def texts(root):
    return atspi_support.texts(root, visible=True)


def wait_for(root, test, timeout=10.0):
    return atspi_support.wait_for(test, timeout, root)


def wait_node(root, role, name, timeout=10.0):
    return wait_for(root, lambda: find(root, role, name), timeout)


def wait_text(root, text, timeout=10.0):
    ok = wait_for(root, lambda: any(text in t for t in texts(root)), timeout)
    if not ok:
        print([t for t in texts(root) if t], file=sys.stderr)
    return ok


def press(o, what):
    if check(o is not None, "%s is there" % what):
        atspi_support.press(o, what)


check(line(20) == "shown", "the page is shown")
root = app(pid)
check(root is not None, "the page is on the accessibility bus")
if root is not None:
    check(wait_text(root, "Design review"), "the title is readable")
    check(wait_text(root, "Yes, the header first."), "the transcript is readable")
    for t in ("Me  0:00", "Them  0:06", "Ask people before you record them."):
        check(t in texts(root), "%r is readable" % t)

    for title in ("My notes", "Transcript", "Summary"):
        check(find(root, "page tab", title) is not None, "%s reads as a page tab" % title)
    tab = find(root, None, "My notes")
    press(tab, "the My notes tab")
    check(wait_for(root, lambda: [o for o in nodes(root, visible=True)
                                   if o.get_name() == "My notes" and o.get_role_name() == "text"]),
          "the typed notes editor shows")
    press(find(root, None, "Summary"), "the Summary tab")
    check(wait_text(root, "No summary yet."), "the summary tab shows there is none")
    check(find(root, "push button", "Write summary") is not None, "Write summary is offered")
    press(find(root, None, "Transcript"), "the Transcript tab")
    check(wait_node(root, "push button", "Copy transcript") is not None, "the transcript's copy button shows")

    press(find(root, "push button", "Resume"), "Resume")
    check(wait_line("recording"), "the note records")
    check(wait_text(root, "Live sentence 2."), "the live transcript grows")
    miss = wait_node(root, "push button", "What did I miss?")
    press(miss, "What did I miss?")
    check(wait_text(root, "You missed the"), "the answer to What did I miss? is shown")
    check(wait_text(root, "What did I miss?"), "the question is shown on its card")

    # A typed question, sent with Return from the keyboard.
    field = find(root, "text", "Ask anything")
    if check(field is not None, "the question field is there"):
        wid = windows(pid, "--onlyvisible", "--name", "Vuro")
        if check(len(wid) > 0, "the window is found"):
            focus_window(wid[-1])
        Atspi.Component.grab_focus(field)
        xdotool("type", "--delay", "20", "Who owns the budget?")
        xdotool("key", "Return")
        check(wait_text(root, "Who owns the budget?"), "the typed question is shown on its card")
        cards = wait_for(root, lambda: [o for o in nodes(root, visible=True)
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
finish("ok")
