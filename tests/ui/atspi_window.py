"""Checks the main window of the running program over AT-SPI.

argv[1]: the program's pid; argv[2]: a FIFO on which "new note" is said once the sections are
checked, so the caller picks New Note from the tray; then the recording badge must show.
Or argv[2] "frame" and X Y WIDTH HEIGHT: only checks where the window is and its size.
Or argv[2] "notes" and SPEECH OPENED TITLE NOTES: the Notes section end to end, NOTES being
the folder of the saved notes. The note named TITLE opens from the list, its tabs switch, it
records again while SPEECH (a WAV file) plays twice into the sound server's "feed" and the
live transcript grows, "What did I miss?" and a
typed question get their answers, it stops and is deleted after the confirmation; then today's
meeting is joined (the URL opener writes the link to the file OPENED) and recorded from the
meetings card.
"""
import os
import re
import subprocess
import sys
import warnings

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

import atspi_support  # noqa: E402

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
    """what()'s first value that is not None within timeout seconds, else None; a look that
    met a node going away counts as none."""
    found = [None]

    def look():
        try:
            found[:] = [what()]
        except GLib.Error:
            found[:] = [None]
        return found[0] is not None
    return found[0] if atspi_support.wait_for(look, timeout) else None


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
    if not check(o is not None, "the control to press is on screen"):
        return
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", DeprecationWarning)
        names = [Atspi.Action.get_action_name(o, i) for i in range(Atspi.Action.get_n_actions(o))]
    if check("Press" in names, "%r offers Press (it offers %r)" % (o.get_name(), names)):
        Atspi.Action.do_action(o, names.index("Press"))


def selected(o):
    return o is not None and o.get_state_set().contains(Atspi.StateType.SELECTED)


def texts(root):
    """What the user can read: the names of the nodes on screen and the contents of its texts."""
    out = []
    for o in nodes(root):
        try:
            if not showing(o):
                continue
            out.append(o.get_name() or "")
            if o.get_role_name() == "text":
                out.append(Atspi.Text.get_text(o, 0, Atspi.Text.get_character_count(o)).replace("\u2029", "\n"))
        except GLib.Error:
            continue
    return out


def readable(root, text, timeout=10.0):
    """Waits until some text on screen holds `text`."""
    def holds():
        root.clear_cache()
        return True if any(text in t for t in texts(root)) else None
    if wait_for(holds, timeout):
        return True
    print("on screen:", [t for t in texts(root) if t], file=sys.stderr)
    return False


def heard(root):
    """How often the speech's words are in one paragraph of the transcript on screen (a speaker's
    segments are gathered into paragraphs)."""
    root.clear_cache()
    counts = [(o.get_name() or "").count("forward") for o in nodes(root)
              if o.get_role_name() != "text" and showing(o)]
    return max(counts, default=0)


def play(speech):
    subprocess.run(["paplay", "--device=feed", speech], check=True, timeout=30)


def focus_window():
    ids = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid), "--name", "^Vuro$"],
                         capture_output=True, text=True).stdout.split()
    if check(ids, "the window is on the X server"):
        subprocess.run(["xdotool", "windowfocus", "--sync", ids[-1]], check=False)


def notes(frame, speech, opened, title, folder):
    press(find(frame, "push button", "Notes"))
    # The note of the last launch, by its row (the list's own "New note" button has no description).
    def row(names=(title,)):
        frame.clear_cache()
        for o in nodes(frame):
            if o.get_role_name() == "push button" and o.get_name() in names and o.get_description() and showing(o):
                return o
        return None
    item = wait_for(row, 10)
    if not check(item is not None, "the notes list has a row for %r" % title):
        return
    check(readable(frame, "Design sync"), "today's meeting from the calendar is on the meetings card")
    press(item)

    # The tabs.
    tab = wait_for(lambda: find(frame, "page tab", "My notes") or find(frame, "push button", "My notes"), 10)
    if check(tab is not None, "the note's page shows its tabs"):
        press(tab)
        check(wait_for(lambda: find(frame, "text", "My notes"), 5), "the typed notes editor shows")
        press(find(frame, "page tab", "Summary") or find(frame, "push button", "Summary"))
        check(readable(frame, "No summary yet."), "the summary tab shows there is none")
        press(find(frame, "page tab", "Transcript") or find(frame, "push button", "Transcript"))
        check(wait_for(lambda: find(frame, "push button", "Copy transcript"), 5), "the transcript tab shows")

    # Recording from the page with real speech: each playing adds its words to the speaker's
    # paragraph as they are heard.
    record = find(frame, "push button", "Resume") or find(frame, "push button", "Record")
    if not check(record is not None, "the note's page offers to record"):
        return
    press(record)
    check(wait_for(lambda: find(frame, "push button", "Stop"), 10), "the note records")
    check(wait_for(lambda: find(frame, "push button", "Recording"), 10), "the sidebar shows the recording badge")
    play(speech)
    check(wait_for(lambda: heard(frame) or None, 20), "the live transcript shows the speech")
    play(speech)
    check(wait_for(lambda: True if heard(frame) >= 2 else None, 20),
          "the live transcript grows with the second playing")

    press(wait_for(lambda: find(frame, "push button", "What did I miss?"), 5))
    check(readable(frame, "You missed the"), "the answer to What did I miss? is shown")
    field = find(frame, "text", "Ask anything")
    if check(field is not None, "the question field is there"):
        focus_window()
        Atspi.Component.grab_focus(field)
        subprocess.run(["xdotool", "type", "--delay", "20", "Who owns the budget?"], check=False)
        subprocess.run(["xdotool", "key", "Return"], check=False)
        check(readable(frame, "Who owns the budget?"), "the typed question is shown on its card")
        check(readable(frame, "Ann owns the budget."), "the typed question's answer is shown")

    press(find(frame, "push button", "Stop"))
    check(wait_for(lambda: find(frame, "push button", "Resume"), 10), "the note stops and reads Resume")
    check(readable(frame, "We go forward ten meters."), "the summary is written after the stop")

    press(find(frame, "push button", "More"))
    press(wait_for(lambda: find(frame, "menu item", "Delete note\u2026"), 5))
    check(readable(frame, "Delete \""), "the confirmation asks before deleting")
    check(len(os.listdir(folder)) == 1, "the note stays while the confirmation asks")
    press(wait_for(lambda: find(frame, "push button", "Delete note"), 5))
    check(wait_for(lambda: True if not os.listdir(folder) else None, 10), "the confirmation deletes the note")
    check(wait_for(lambda: find(frame, "push button", "Join"), 10), "the list is shown again")
    check(row((title, "Forward plan")) is None, "the list has no row for the note")

    # Today's meeting: Join hands its link to the URL opener, Record starts a note named after it.
    join = find(frame, "push button", "Join")
    if check(join is not None, "the meetings card offers Join"):
        check(join.get_description() == "Open the Zoom link", "Join says which link it opens (%r)" % join.get_description())
        press(join)
        link = wait_for(lambda: (open(opened).read().strip() or None) if os.path.exists(opened) else None, 10)
        check(link == "https://acme.zoom.us/j/123456789", "Join opens the meeting's link (%r)" % link)
    record = find(frame, "push button", "Record")
    if check(record is not None, "the meetings card offers Record"):
        press(record)
        check(wait_for(lambda: find(frame, "push button", "Stop"), 10), "Record records a note")
        def title_text():
            field = find(frame, "text", "Title")
            return field and Atspi.Text.get_text(field, 0, Atspi.Text.get_character_count(field))
        named = wait_for(lambda: title_text() or None, 5)
        check(named == "Design sync", "the note is named after the meeting (%r)" % named)
        check(wait_for(lambda: find(frame, "push button", "Recording"), 10), "the recording badge shows")


frame = wait_for(main_window, 20)
if sys.argv[2] == "notes":
    if check(frame is not None, "Open Vuro shows the main window"):
        notes(frame, *sys.argv[3:7])
    sys.exit(1 if failures else 0)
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
        check(find(frame, "label", title) or find(frame, "check box", title) or find(frame, "heading", title),
              "the checklist shows %r" % title)
    # The steps read as check boxes: a done one checked and not enabled (it takes no press),
    # an open one unchecked and enabled; no note is recorded yet.
    for title in ("Allow the microphone", "Allow Accessibility", "Sign in to Vuro", "Dictate something",
                  "Record a note"):
        step = find(frame, "check box", title)
        if check(step is not None, "the step %r is a check box" % title):
            states = step.get_state_set()
            done = states.contains(Atspi.StateType.CHECKED)
            check(done != states.contains(Atspi.StateType.ENABLED), "%r is enabled only while open" % title)
            if title == "Record a note":
                check(not done, "'Record a note' reads as not done")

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
