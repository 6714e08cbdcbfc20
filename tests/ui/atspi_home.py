"""Presses the Home page's controls over AT-SPI and reads what the page asked of its owner.

stdin: the lines vuro_render --show prints ("shown", "copied <text>", "sign-in requested").
argv[1]: the pid of vuro_render, to find it on the accessibility bus and to stop it.
"""
import os
import signal
import sys

from atspi_support import Atspi, app, check, find, finish, line, nodes, press, texts, wait_for

Atspi.set_timeout(500, 500)
pid = int(sys.argv[1])

check(line(20) == "shown", "the page is shown")
root = app(pid)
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
        heard = wait_for(lambda: "Heard: make this a bulleted list" in texts(root), 5, root)
        check(heard, "pressing a row shows what was heard")
        if not heard:
            print([t for t in texts(root) if t], file=sys.stderr)

os.kill(pid, signal.SIGTERM)
finish("ok")
