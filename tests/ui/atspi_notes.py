"""Works the Notes section over AT-SPI and reads what the program did.

stdin: the lines vuro_notes_show prints ("shown", "open <title>", "list", "recording <title>",
"answer <text>", "opened <url>").
argv[1]: the pid of vuro_notes_show, to find it on the accessibility bus.
argv[2]: its command input ("list", "stop"); closing it ends the program.
"""
import sys

from atspi_support import Atspi, app, check, enabled, find_showing, finish, focus_window, line, press, texts, \
    wait_for, windows, xdotool

Atspi.set_timeout(500, 500)
pid = int(sys.argv[1])
commands = open(sys.argv[2], "w", buffering=1)


def expect(want, what):
    got = line()
    check(got == want, "%s (%r, wanted %r)" % (what, got, want))


def find(root, role, name, description=None, timeout=5.0):
    """The topmost showing node of that role, name (and description), waiting for it to come."""
    def found():
        ordered = sorted(find_showing(root, role, name), key=lambda o: o.get_extents(Atspi.CoordType.SCREEN).y)
        return next((o for o in ordered if description is None or o.get_description() == description), None)
    return wait_for(found, timeout, root)


def until(root, test, timeout=5.0):
    return wait_for(lambda: test(texts(root, only_showing=True)), timeout, root)


check(line(20) == "shown", "the section is shown")
root = app(pid)
check(root is not None, "the section is on the accessibility bus")
if root is not None:
    for t in ("Notes", "Today", "Now", "Design sync", "Until", "Pricing review", "Weekly planning"):
        check(until(root, lambda shown, t=t: any(s.startswith(t) for s in shown)), "%r is readable" % t)

    # A question across all notes, typed and submitted with Return.
    field = find(root, "text", "Ask across all your notes")
    if check(field is not None, "the ask field is a text named after its purpose"):
        focus_window(windows(pid, "--name", "^Vuro$")[0])
        box = field.get_extents(Atspi.CoordType.SCREEN)
        xdotool("mousemove", "--sync", str(box.x + box.width // 2), str(box.y + box.height // 2), "click", "1",
                check=True)
        xdotool("type", "--delay", "5", "What did we decide about pricing?", check=True)
        xdotool("key", "Return", check=True)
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
finish()
