"""Drives the vocabulary page or the sign-in panel over AT-SPI and reads the files they write.

stdin: the lines vuro_setup_pages prints ("shown").
argv: the page ("dictionary" or "signin"), the pid of vuro_setup_pages, the home's data folder.
"""
import json
import os
import signal
import sys

from atspi_support import Atspi, app, check, finish, focus_window, focused, line, press, settle, text_of, wait_for, \
    wait_showing, windows, xdotool

Atspi.set_timeout(500, 500)
page, pid, data = sys.argv[1], int(sys.argv[2]), sys.argv[3]


def find(role, name, timeout=5.0):
    """The showing node of that role and name, waiting for it to come."""
    return wait_showing(root, role, name, timeout)


def gone(role, name, timeout=5.0):
    return wait_for(lambda: find(role, name, 0) is None, timeout)


def vocabulary():
    try:
        with open(os.path.join(data, "config.json"), encoding="utf-8") as f:
            return json.load(f).get("vocabulary")
    except (OSError, ValueError):
        return None


def submit(field):
    """Return in the field, typed through the X server as a user would."""
    window = windows(pid)
    if check(window, "the page's window is on the X server"):
        focus_window(window[-1])
    Atspi.Component.grab_focus(field)
    check(wait_for(lambda: focused(field), root=field), "the field takes the focus")
    xdotool("key", "Return", check=True)


check(line(20) == "shown", "the page is shown")
root = app(pid)
check(root is not None, "the page is on the accessibility bus")

if root is not None and page == "dictionary":
    field = find("text", "Add a word or name")
    add = find("push button", "Add")
    if check(field is not None and add is not None, "the add field and the Add button"):
        # (Qt 6.4 shows a disabled button as enabled on the bus: the page's test reads the
        # button's state; here the press of a blank field must add nothing.)
        field.set_text_contents("  Anna Petrova  ")
        press(add)
        got = settle(vocabulary, ["Anna Petrova"])
        check(got == ["Anna Petrova"], "config.json holds the trimmed word (%r)" % got)
        check(settle(lambda: text_of(field), "") == "", "the field is emptied")

        # The same word again: nothing added, the field emptied all the same.
        field.set_text_contents("Anna Petrova")
        press(add)
        check(settle(lambda: text_of(field), "") == "", "the field is emptied after a duplicate")
        check(vocabulary() == ["Anna Petrova"], "a duplicate adds nothing (%r)" % vocabulary())

        # A blank field: Add stays disabled and Return only empties it.
        field.set_text_contents(" \t ")
        press(add)
        check(text_of(field) == " \t " and vocabulary() == ["Anna Petrova"], "a disabled Add does nothing")
        field.set_text_contents(" \t ")
        submit(field)
        check(settle(lambda: text_of(field), "") == "", "Return empties a blank field")
        check(vocabulary() == ["Anna Petrova"], "a blank adds nothing (%r)" % vocabulary())

        # Non-ASCII letters, submitted with Return.
        field.set_text_contents("Zo\u00eb \u00c5ngstr\u00f6m")
        submit(field)
        want = ["Anna Petrova", "Zo\u00eb \u00c5ngstr\u00f6m"]
        got = settle(vocabulary, want)
        check(got == want, "config.json holds the non-ASCII word whole (%r)" % got)
        check(find("label", "Zo\u00eb \u00c5ngstr\u00f6m") is not None, "the new word is the last row")

        remove = find("push button", "Remove Anna Petrova")
        if check(remove is not None, "a Remove button for the first word"):
            press(remove)
            got = settle(vocabulary, want[1:])
            check(got == want[1:], "removing the first word leaves the other (%r)" % got)
            check(gone("label", "Anna Petrova"), "its row goes")

if root is not None and page == "signin":
    account = os.path.join(data, "account.json")
    field = find("text", "Your email")
    send = find("push button", "Send link")
    if check(field is not None and send is not None, "the e-mail field and Send link"):
        field.set_text_contents("ann@example.com")
        press(send)
        waiting = find("label", "Check ann@example.com and press Sign in in the letter. Vuro notices by itself.")
        check(waiting is not None, "the waiting note names the address")
        signed = find("label", "ann@example.com", 10)
        check(signed is not None, "signed in: the address shows")
        check(settle(lambda: os.path.exists(account), True), "account.json is written")
        out = find("push button", "Sign out")
        if check(out is not None, "a Sign out button"):
            press(out)
            check(find("push button", "Send link", 10) is not None, "signed out: the form is back")
            check(settle(lambda: os.path.exists(account), False) is False, "account.json is gone")
            back = find("text", "Your email")
            check(back is not None and text_of(back) == "ann@example.com", "the field keeps the typed address")

os.kill(pid, signal.SIGTERM)
finish("ok " + page)
