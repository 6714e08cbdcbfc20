"""Works the Notes section over AT-SPI and reads what the program did.

stdin: the lines vuro_notes_show prints ("shown", "open <title>", "list", "recording <title>",
"answer <text>", "opened <url>").
argv[1]: the pid of vuro_notes_show, to find it on the accessibility bus.
argv[2]: its command input ("list", "stop"); closing it ends the program.
"""
import select
import subprocess
import sys
import time
import warnings

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

Atspi.set_timeout(500, 500)
pid = int(sys.argv[1])
commands = open(sys.argv[2], "w", buffering=1)
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL:", what, file=sys.stderr)
    return ok


def line(timeout=5.0):
    ready, _, _ = select.select([sys.stdin], [], [], timeout)
    return sys.stdin.readline().strip() if ready else None


def expect(want, what):
    got = line()
    check(got == want, "%s (%r, wanted %r)" % (what, got, want))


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


def showing(o):
    return o.get_state_set().contains(Atspi.StateType.SHOWING)


def find_all(root, role, name):
    # Hidden items stay in Qt's tree, marked as not showing; a screen reader passes them by.
    found = [o for o in nodes(root) if o.get_role_name() == role and o.get_name() == name and showing(o)]
    return sorted(found, key=lambda o: o.get_extents(Atspi.CoordType.SCREEN).y)


def find(root, role, name, description=None, timeout=5.0):
    # The tree follows the page a moment later: look again until it shows.
    deadline = time.time() + timeout
    while True:
        root.clear_cache()
        for o in find_all(root, role, name):
            if description is None or o.get_description() == description:
                return o
        if time.time() >= deadline:
            return None
        time.sleep(0.05)


def enabled(o):
    return o.get_state_set().contains(Atspi.StateType.ENABLED)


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
        if not showing(o):
            continue
        out.append(o.get_name() or "")
        if o.get_role_name() == "text":
            n = Atspi.Text.get_character_count(o)
            out.append(Atspi.Text.get_text(o, 0, n).replace("\u2029", "\n"))
    return out


def until(root, test, timeout=5.0):
    deadline = time.time() + timeout
    while time.time() < deadline:
        root.clear_cache()
        if test(texts(root)):
            return True
        time.sleep(0.05)
    return False


def xdotool(*args):
    return subprocess.run(["xdotool", *args], check=True, capture_output=True, text=True).stdout


check(line(20) == "shown", "the section is shown")
deadline = time.time() + 10
root = None
while time.time() < deadline and root is None:
    root = app()
    if root is None:
        time.sleep(0.05)
check(root is not None, "the section is on the accessibility bus")
if root is not None:
    for t in ("Notes", "Today", "Now", "Design sync", "Until", "Pricing review", "Weekly planning"):
        check(until(root, lambda shown, t=t: any(s.startswith(t) for s in shown)), "%r is readable" % t)

    # A question across all notes, typed and submitted with Return.
    field = find(root, "text", "Ask across all your notes")
    if check(field is not None, "the ask field is a text named after its purpose"):
        window = xdotool("search", "--pid", str(pid), "--name", "^Vuro$").split()[0]
        xdotool("windowfocus", "--sync", window)
        box = field.get_extents(Atspi.CoordType.SCREEN)
        xdotool("mousemove", "--sync", str(box.x + box.width // 2), str(box.y + box.height // 2), "click", "1")
        xdotool("type", "--delay", "5", "What did we decide about pricing?")
        xdotool("key", "Return")
        expect("answer You chose to keep the price at **ten** euros.", "the service's answer reaches the model")
        check(until(root, lambda shown: "What did we decide about pricing?" in shown
                    and any(s.startswith("You chose to keep the price at") for s in shown)),
              "the answer card shows the question and the answer")
        field.clear_cache()
        check(Atspi.Text.get_character_count(field) == 0, "the field is empty again")

    # Join hands the call's link to the URL opener.
    join = find(root, "push button", "Join")
    if check(join is not None, "a push button named Join"):
        check(join.get_description() == "Open the Zoom link", "Join says which link it opens (%r)" % join.get_description())
        press(join)
        expect("opened https://acme.zoom.us/j/123456789", "Join opens the meeting's link")

    # A note opens from the list by its name, and the list comes back.
    row = find(root, "push button", "Pricing review")
    if check(row is not None, "the note's row is a push button named by its title"):
        press(row)
        expect("open Pricing review", "pressing a row opens its note")
        commands.write("list\n")
        expect("list", "the list is shown again")

    # New note records a new note; once it stops the list is back with New note enabled.
    new = find(root, "push button", "New note", description="")
    if check(new is not None, "a push button named New note"):
        press(new)
        expect("open New note", "New note opens the new note")
        expect("recording New note", "New note records it")
        commands.write("stop\n")
        expect("list", "the list is shown again")
        new = find(root, "push button", "New note", description="")
        check(new is not None and until(root, lambda _: enabled(new)), "New note is enabled once nothing records")

    # Record on a meeting starts a note named after it.
    record = find(root, "push button", "Record")
    if check(record is not None, "a push button named Record"):
        check(record.get_description() == "A new note named after this meeting", "Record says what it does")
        press(record)
        expect("open Design sync", "Record opens a note named after the meeting")
        expect("recording Design sync", "Record records that note")

commands.close()
if failures:
    sys.exit(1)
