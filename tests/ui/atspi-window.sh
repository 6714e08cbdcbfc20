#!/usr/bin/env bash
# The main window of the real program over AT-SPI in the headless desktop: "Open Vuro" from
# the tray menu (read and clicked through the stand-in tray host), the sections switched by
# pressing the sidebar's items by name, the window's title and size; "New Note" from the tray
# shows the recording badge; the tray's stop and a quit at once save the note once; the next
# launch puts the window where it was; Ctrl+Q while a note records saves it first.
#   atspi-window.sh VURO DESKTOP_DIR PULSE_DIR
set -euo pipefail
vuro=${1:?vuro} desktop=${2:?desktop folder} pulse=${3:?pulse folder}
here=$(cd "$(dirname "$0")" && pwd)
set -a
. "$desktop/env"
set +a
home=$(mktemp -d)
chmod 700 "$home"
app= tray=
cleanup() {
  if [ -n "$app" ]; then
    kill "$app" 2>/dev/null || true
    wait "$app" 2>/dev/null || true
  fi
  [ -n "$tray" ] && kill "$tray" 2>/dev/null || true
  rm -rf "$home"
}
trap cleanup EXIT
export HOME=$home PULSE_SERVER=unix:$pulse/native ASAN_OPTIONS=detect_leaks=0
unset XDG_CURRENT_DESKTOP
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_FONT_DPI=96 QT_SCALE_FACTOR=1
data="$home/Library/Application Support/Vuro"
mkdir -p "$data"
echo '{"speech": "mac", "cleanup": false, "microphone": "auto", "recordCallAudio": false}' >"$data/config.json"
log="$home/Library/Logs/Vuro.log"
fail() { echo "$1" >&2; [ -f "$log" ] && cat "$log" >&2; [ -f "$home/app.out" ] && cat "$home/app.out" >&2; exit 1; }

mkfifo "$home/tray.in" "$home/tray.out"
/usr/bin/python3 "$here/../desktop/tray-host.py" <"$home/tray.in" >"$home/tray.out" &
tray=$!
exec 7>"$home/tray.in" 8<"$home/tray.out"
read -r -t 10 ready <&8 || fail "the tray host did not start"
[ "$ready" = ready ] || fail "the tray host said $ready"
tray() { echo "$1" >&7; read -r -t 10 answer <&8; echo "$answer"; }

"$vuro" >"$home/app.out" 2>&1 &
app=$!
for _ in $(seq 100); do [ "$(tray menu)" != none ] && break; sleep 0.1; done
[ "$(tray 'click Open Vuro')" = clicked ] || fail "the tray menu has no Open Vuro"

# The window's checks, then New Note from the tray while the script waits for the badge.
mkfifo "$home/steps"
exec 9<>"$home/steps"
/usr/bin/python3 "$here/atspi_window.py" "$app" "$home/steps" &
checks=$!
read -r -t 30 step <&9 || fail "the window checks did not reach the note"
[ "$step" = "new note" ] || { wait "$checks" || true; fail "the window checks said $step"; }
[ "$(tray 'click New Note')" = clicked ] || fail "the tray menu has no New Note"
wait "$checks" || fail "the window checks failed"
for _ in $(seq 50); do [[ $(tray menu) == *"Stop Recording the Note"* ]] && break; sleep 0.1; done
[[ $(tray menu) == *"Stop Recording the Note"* ]] || fail "while the note records the tray menu reads $(tray menu)"

# The saved notes' durations, one line each, after a quit.
durations() {
  /usr/bin/python3 - "$data/Notes" <<'PY'
import json, os, sys
for name in sorted(os.listdir(sys.argv[1])):
    print(int(json.load(open(os.path.join(sys.argv[1], name)))["duration"]))
PY
}
stops() { grep -c 'note stopped seconds=' "$log" || true; }

# The menu's stop and at once a quit: the quit waits for the running stop, so the note is
# saved once with its recording, never replaced by the empty run of a second stop.
sleep 1.5
[ "$(tray 'click Stop Recording the Note')" = clicked ] || fail "the tray menu has no Stop Recording the Note"
kill -TERM "$app"
wait "$app" || fail "the application did not quit cleanly"
app=
[ "$(stops)" = 1 ] || fail "the note was stopped $(stops) times"
d=$(durations)
[ "$(echo "$d" | wc -l)" = 1 ] && [ "$d" -ge 1 ] || fail "the saved notes last $d s"
# No QML or Qt Quick warning on the way.
! grep -E 'qrc:|\.qml|QML|QQuick' "$home/app.out" || fail "the window warned"
# The frame is kept for the next launch.
grep -q '"height":700' "$data/main-window.json" && grep -q '"width":1000' "$data/main-window.json" ||
  fail "the window's frame was kept as $(cat "$data/main-window.json" 2>&1)"

# The next launch puts the window where the file says.
echo '{"x":120,"y":60,"width":900,"height":690}' >"$data/main-window.json"
"$vuro" >"$home/app.out" 2>&1 &
app=$!
# Until the new copy's item has registered, the host reaches the old one, which has gone.
opened=
for _ in $(seq 100); do
  opened=$(tray 'click Open Vuro')
  [ "$opened" = clicked ] && break
  sleep 0.1
done
[ "$opened" = clicked ] || fail "the second launch's tray menu answered $opened"
/usr/bin/python3 "$here/atspi_window.py" "$app" frame 120 60 900 690 || fail "the frame was not restored"

# A quit by Ctrl+Q while a note records: the note is stopped and saved before the process ends.
[ "$(tray 'click New Note')" = clicked ] || fail "the second launch's tray menu has no New Note"
for _ in $(seq 50); do [[ $(tray menu) == *"Stop Recording the Note"* ]] && break; sleep 0.1; done
[[ $(tray menu) == *"Stop Recording the Note"* ]] || fail "the second note does not record: $(tray menu)"
sleep 1.5
# Ctrl+Q in the window, as the user quits from it.
# The main window by its size: the floating panel may be up too.
xid=
for w in $(xdotool search --pid "$app" --onlyvisible --name '^Vuro$'); do
  xdotool getwindowgeometry "$w" | grep -q 'Geometry: 900x690' && xid=$w
done
[ -n "$xid" ] || fail "the window is not on the X server"
xdotool windowfocus --sync "$xid"
xdotool key ctrl+q
for _ in $(seq 100); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
kill -0 "$app" 2>/dev/null && fail "Ctrl+Q did not quit"
wait "$app" || fail "the application did not quit cleanly the second time"
app=
grep -q 'quit waits for the note' "$log" || fail "the quit did not wait for the note"
[ "$(stops)" = 2 ] || fail "the second note was not stopped before the quit"
d=$(durations)
[ "$(echo "$d" | wc -l)" = 2 ] && [ "$(echo "$d" | sort -n | head -1)" -ge 1 ] || fail "the saved notes last $d s"
! grep -E 'qrc:|\.qml|QML|QQuick' "$home/app.out" || fail "the window warned"
echo "main window ok"
