"""Changes every setting of the settings page over AT-SPI and reads the files it writes.

stdin: the lines vuro_settings_page prints ("shown", "copied <text>", "setup requested").
argv: the page's pid (to find it on the accessibility bus and to stop it), its home, and
the program's path (the autostart entry names it).
"""
import json
import os
import signal
import sys

from atspi_support import Atspi, act, actions, app, check, finish, focus_window, focused, line, \
    wait_for, wait_showing, windows, xdotool
import atspi_support

Atspi.set_timeout(1000, 1000)
pid = int(sys.argv[1])
home = sys.argv[2]
program = os.path.realpath(sys.argv[3])
data = os.path.join(home, "Library", "Application Support", "Vuro")
config_file = os.path.join(data, "config.json")
autostart = os.path.join(home, ".config", "autostart", "vuro.desktop")
claude = os.path.join(home, ".config", "Claude", "claude_desktop_config.json")


def find(role, name, timeout=3.0):
    return wait_showing(root, role, name, timeout)


def texts():
    root.clear_cache()
    return atspi_support.texts(root, only_showing=True, fields=False)


def config():
    try:
        with open(config_file) as f:
            return json.load(f)
    except (OSError, ValueError):
        return None


def changes_only(key, value, change):
    """Runs change() and sees config.json hold the new value, every other key as before."""
    before = config() or {}
    change()
    ok = wait_for(lambda: (config() or {}).get(key) == value)
    check(ok, "config.json holds %s = %r (it holds %r)" % (key, value, (config() or {}).get(key)))
    after = config() or {}
    others = {k: v for k, v in after.items() if k != key}
    check(others == {k: v for k, v in before.items() if k != key}, "changing %s leaves the other keys" % key)


def pick(label, option):
    box = find("combo box", label)
    if not check(box is not None, "a combo box named %s" % label):
        return
    act(box)
    item = None
    for role in ("list item", "menu item"):
        item = find(role, option, 2)
        if item is not None:
            break
    if check(item is not None, "the option %s of %s" % (option, label)):
        act(item)


def toggle(label):
    for role in ("toggle button", "check box", "push button"):
        o = find(role, label, 0.5)
        if o is not None:
            act(o, "Toggle" if "Toggle" in actions(o) else "Press")
            return
    check(False, "a switch named %s" % label)


def type_into(label, text):
    """Types into the field as the user would. Every keystroke writes config.json, which takes
    a while on a busy machine; an attempt none of whose keys reached the field is made again."""
    field = find("text", label)
    if not check(field is not None, "a text field named %s" % label):
        return
    shown = lambda: atspi_support.text_of(field)  # noqa: E731
    for _ in range(3):
        before = shown()
        box = Atspi.Component.get_extents(field, Atspi.CoordType.SCREEN)
        # Straight to the X server (XTest), as a user's own pointer and keys would come; with
        # no window manager the window is given the X focus first.
        found = windows(pid, "--onlyvisible")
        if found:
            focus_window(found[0])
        xdotool("mousemove", str(box.x + box.width - 4), str(box.y + box.height // 2), "click", "1")
        if not wait_for(lambda: focused(field), 2):
            Atspi.Component.grab_focus(field)
            wait_for(lambda: focused(field), 2)
        xdotool("key", "End", *(["BackSpace"] * len(before)))
        xdotool("type", "--delay", "20", text)
        if wait_for(lambda: shown() != before, 3):
            wait_for(lambda: shown() == text, 20)
            wait_for(lambda: (config() or {}).get("locale") == text, 20)
            return
    print("the field shows %r, focused: %s" % (shown(), focused(field)), file=sys.stderr)


check(line(30) == "shown", "the page is shown")
root = app(pid)
check(root is not None, "the page is on the accessibility bus")
if root is not None:
    check(wait_for(lambda: config() is not None), "config.json is there")
    shown = texts()
    for t in ("Open Vuro at login", "The system calendar", "3 dictations kept, up to 1000"):
        check(t in shown, "%r is readable" % t)

    # With no address typed, Send link reads as not enabled, as it is.
    send = find("push button", "Send link")
    if check(send is not None, "a push button named Send link"):
        check(not atspi_support.enabled(send), "Send link reads as not enabled while the field is empty")

    # Every setting, each written once with the others unchanged; the typed one first, while
    # no picker's popup has been open.
    changes_only("locale", "de-DE", lambda: type_into("Language on this computer", "de-DE"))
    # Fn is not offered: X never sees it.
    changes_only("hotkey", "rightCommand", lambda: pick("Dictation key", "Right Super"))
    changes_only("commandHotkey", "off", lambda: pick("Voice command key", "Off"))
    changes_only("microphone", "system", lambda: pick("Microphone", "Whatever the system uses"))
    changes_only("speech", "mac", lambda: pick("Speech recognition", "On this computer: English only"))
    changes_only("cleanup", False, lambda: toggle("Clean up with AI"))
    changes_only("useAppContext", False, lambda: toggle("Read the app and the text around the cursor"))
    changes_only("recordCallAudio", False, lambda: toggle("Also record the other side of calls"))
    changes_only("meetingReminders", False, lambda: toggle("Remind me before meetings"))
    changes_only("keepHistory", False, lambda: toggle("Keep dictation history on this computer"))

    # Opening at login, on and off.
    toggle("Open Vuro at login")
    check(wait_for(lambda: os.path.exists(autostart)), "turning it on writes the autostart entry")
    if os.path.exists(autostart):
        with open(autostart) as f:
            entry = f.read()
        check('Exec="%s"\n' % program in entry, "the entry starts this program alone (%r)" % entry)
    toggle("Open Vuro at login")
    check(wait_for(lambda: not os.path.exists(autostart)), "turning it off removes the entry")

    # The notes server in a temporary Claude Desktop file.
    add = find("push button", "Add to Claude")
    if check(add is not None, "a push button named Add to Claude"):
        act(add)
        check(wait_for(lambda: "Added. Quit Claude Desktop and open it again to load Vuro." in texts()),
              "the row reads as added")
        try:
            with open(claude) as f:
                entry = json.load(f)["mcpServers"]["vuro"]
            check(entry == {"args": ["--mcp"], "command": program}, "Claude Desktop's file holds the entry")
        except (OSError, ValueError, KeyError) as e:
            check(False, "Claude Desktop's file: %s" % e)
    copy = find("push button", "Copy command")
    if check(copy is not None, "a push button named Copy command"):
        act(copy)
        got = line()
        check(got == 'copied claude mcp add --scope user vuro -- "%s" --mcp' % program, "the command is copied (%r)" % got)

    # Clearing the history after the confirmation.
    clear = find("push button", "Clear history…")
    if check(clear is not None, "a push button named Clear history…"):
        act(clear)
        confirm = find("push button", "Clear history")
        if check(confirm is not None, "the confirmation's Clear history"):
            act(confirm)
            check(wait_for(lambda: "0 dictations kept, up to 1000" in texts()), "the count drops to 0")
            check(not os.path.exists(os.path.join(data, "history.jsonl")), "the history file is gone")

    # The calendar, against the private calendar service.
    connect = find("push button", "Connect calendar")
    if check(connect is not None, "a push button named Connect calendar"):
        act(connect)
        check(wait_for(lambda: "Connected to the system calendar" in texts()), "the calendar is connected")
        check(os.path.exists(os.path.join(data, "calendar-access.json")), "the consent is kept")

    permissions = find("push button", "Check permissions…")
    if check(permissions is not None, "a push button named Check permissions…"):
        act(permissions)
        check(line() == "setup requested", "Check permissions… opens the setup window")

os.kill(pid, signal.SIGTERM)
finish("ok")
