#!/usr/bin/env bash
# The desktop without a tray, end to end: the main window opens at launch with the tray menu's
# items in its sidebar, a dictation lands in another application's field and shows up among
# those items, a tray host that comes later takes the item and the window gives the items up,
# and they come back when the host goes; "Quit Vuro" from the window ends the program with
# status 0.
#   no-tray.sh VURO DESKTOP_DIR PULSE_DIR FIELD_WINDOW
set -euo pipefail
vuro=${1:?vuro} desktop=${2:?desktop folder} pulse=${3:?pulse folder} window=${4:?field window}
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../support/sh/wait.sh"
. "$here/../support/sh/x11.sh"
set -a
. "$desktop/env"
set +a
home=$(mktemp -d)
chmod 700 "$home"
app= field= tray= checks=
cleanup() {
  [ -n "$app" ] && kill "$app" 2>/dev/null || true
  [ -n "$field" ] && kill "$field" 2>/dev/null || true
  [ -n "$tray" ] && kill "$tray" 2>/dev/null || true
  [ -n "$checks" ] && kill "$checks" 2>/dev/null || true
  rm -rf "$home"
}
trap cleanup EXIT
export HOME=$home PULSE_SERVER=unix:$pulse/native ASAN_OPTIONS=detect_leaks=0 PYTHONDONTWRITEBYTECODE=1
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_FONT_DPI=96 QT_SCALE_FACTOR=1
unset XDG_CURRENT_DESKTOP
data="$home/Library/Application Support/Vuro"
mkdir -p "$data"
echo '{"speech": "mac", "cleanup": false, "microphone": "auto"}' >"$data/config.json"
log="$home/Library/Logs/Vuro.log"
fail() { echo "$1" >&2; [ -f "$log" ] && cat "$log" >&2; [ -f "$home/app.out" ] && cat "$home/app.out" >&2; exit 1; }

# No tray host anywhere: neither on the session bus nor on the display.
gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
  --method org.freedesktop.DBus.NameHasOwner org.kde.StatusNotifierWatcher | grep -q false ||
  fail "a tray host is already on the desktop's bus"

coproc FIELD { exec /usr/bin/python3 "$window"; }
field=$FIELD_PID
ask() { echo "$1" >&"${FIELD[1]}"; read -r -t 10 reply <&"${FIELD[0]}"; echo "$reply"; }
read -r -t 10 ready xid <&"${FIELD[0]}" || fail "the test window did not open"
[ "$ready" = ready ] || fail "the test window said $ready"
ask 'focus field' >/dev/null

"$vuro" >"$home/app.out" 2>&1 &
app=$!
logged() { [ "$(log_count "$log" "$1")" -ge 1 ]; }
wait_for 15 logged 'speech model ready' || fail "the application did not get ready"
grep -q 'no tray host: the window carries the menu' "$log" || fail "the application did not see that there is no tray"

mkfifo "$home/checks.in" "$home/checks.out"
/usr/bin/python3 "$here/no_tray.py" "$app" <"$home/checks.in" >"$home/checks.out" &
checks=$!
exec 5>"$home/checks.in" 6<"$home/checks.out"
step() { echo "$1" >&5; read -r -t 30 reply <&6 || reply="no answer to $1"; echo "$reply"; }
expect() { local got; got=$(step "$1"); [ "$got" = "${2:-ok}" ] || fail "$1: $got"; }
expectMenu() { expect "menu $1" "$1"; }
expect window
expectMenu "New Note|-|Quit Vuro"

# A dictation into the other application's field, the window still open.
xdotool windowfocus --sync "$xid"
activate "$xid"
# The speech, then the half second of quiet in which the speaker lets go of the key.
sox -t raw -r 16000 -e signed -b 16 -c 1 /usr/share/pocketsphinx/test/data/goforward.raw "$home/speech.wav" pad 0 0.5
recording() { pactl list source-outputs | grep -q "application.process.id = \"$app\""; }
key down 108
wait_for 5 recording || fail "the key opened no recording"
paplay --device=feed "$home/speech.wav"
key up 108
wait_for 20 logged 'dictation how=mac' || fail "no dictation"
text=
holds() {
  text=$(ask 'get field')
  [[ $text == *"Go forward ten meters."* ]]
}
wait_for 5 holds || fail "the field holds $text"
expectMenu "New Note|Copy Last Dictation|-|Quit Vuro"

# A tray host that comes later gets the item, and the window gives the items up to it.
mkfifo "$home/tray.in" "$home/tray.out"
/usr/bin/python3 "$here/../platform/desktop/tray-host.py" <"$home/tray.in" >"$home/tray.out" &
tray=$!
exec 7>"$home/tray.in" 8<"$home/tray.out"
read -r -t 10 ready <&8 || fail "the tray host did not start"
[ "$ready" = ready ] || fail "the tray host said $ready"
items=none
registered() {
  echo menu >&7
  read -r -t 10 items <&8
  [ "$items" != none ]
}
wait_for 10 registered || true
[ "$items" = "Open Vuro|New Note|Copy Last Dictation|-|Settings…|Quit Vuro" ] || fail "the tray menu reads $items"
expect gone
# It goes again: the window carries the items once more.
exec 7>&-
wait "$tray" || true
tray=
expect back
expectMenu "New Note|Copy Last Dictation|-|Quit Vuro"

expect "choose Quit Vuro"
status=0
wait "$app" || status=$?
app=
[ "$status" = 0 ] || fail "Quit Vuro from the window ended the program with status $status"
grep -q ' quit$' "$log" || fail "no quit line"
echo "no tray ok"
