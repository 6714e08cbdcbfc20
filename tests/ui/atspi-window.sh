#!/usr/bin/env bash
# The main window of the real program over AT-SPI in the headless desktop: "Open Vuro" from
# the tray menu (read and clicked through the stand-in tray host), the sections switched by
# pressing the sidebar's items by name, the window's title and size; "New Note" from the tray
# shows the recording badge; the tray's stop and a quit at once save the note once; the next
# launch puts the window where it was; then the Notes section end to end, signed in to the
# stand-in service and with a meeting of today in a calendar service of this test's own: the
# last note opened from the list, its tabs, recording it again from its page while real speech
# plays, the live transcript growing, "What did I miss?" and a typed question answered, the
# stop, its deletion after the confirmation, Join (the link goes to a recording xdg-open) and
# Record on the meeting; Ctrl+Q while that note records saves it first.
#   atspi-window.sh VURO DESKTOP_DIR PULSE_DIR STAND_IN_SERVER
set -euo pipefail
vuro=${1:?vuro} desktop=${2:?desktop folder} pulse=${3:?pulse folder} server=${4:?stand-in server}
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../support/sh/wait.sh"
. "$here/../support/sh/eds.sh"
set -a
. "$desktop/env"
set +a
home=$(mktemp -d)
chmod 700 "$home"
app= tray= service=
cleanup() {
  if [ -n "$app" ]; then
    kill "$app" 2>/dev/null || true
    wait "$app" 2>/dev/null || true
  fi
  [ -n "$tray" ] && kill "$tray" 2>/dev/null || true
  [ -n "$service" ] && kill "$service" 2>/dev/null || true
  # The calendar services, each in a session of its own with the helpers it started.
  local p
  for p in "${eds_pids[@]}"; do kill -- "-$p" 2>/dev/null || true; done
  for p in "${eds_pids[@]}"; do
    wait_for 1 gone "$p" || kill -9 -- "-$p" 2>/dev/null || true
  done
  rm -rf "$home"
}
trap cleanup EXIT
gone() { ! kill -0 "$1" 2>/dev/null; }
export HOME=$home PULSE_SERVER=unix:$pulse/native ASAN_OPTIONS=detect_leaks=0
unset XDG_CURRENT_DESKTOP
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_FONT_DPI=96 QT_SCALE_FACTOR=1
data="$home/Library/Application Support/Vuro"
mkdir -p "$data"
log="$home/Library/Logs/Vuro.log"
fail() { echo "$1" >&2; [ -f "$log" ] && cat "$log" >&2; [ -f "$home/app.out" ] && cat "$home/app.out" >&2; exit 1; }

# The stand-in service, a program of its own, as the server from the start.
# A note's first question gets the first answer, every later one the second.
mkdir "$home/service"
coproc SERVICE {
  exec "$server" "$home/service" 'account={"email":"ann@example.com"}' \
    'notes/summary={"title":"Forward plan","summary":"We go forward ten meters."}' \
    'notes/ask={"answer":"You missed the **distance**: ten meters."}' \
    'notes/ask={"answer":"Ann owns the budget."}' \
    'notes/ask-all={"answer":"You went forward."}'
}
service=$SERVICE_PID
read -r -t 10 ready url <&"${SERVICE[0]}" || fail "the stand-in service did not start"
[ "$ready" = ready ] || fail "the stand-in service said $ready"
echo '{"speech": "mac", "cleanup": false, "microphone": "auto", "recordCallAudio": false, "serverURL": "'"$url"'"}' \
  >"$data/config.json"

# Links go to a recording xdg-open, the first on the program's PATH: nothing opens.
mkdir "$home/bin"
cat >"$home/bin/xdg-open" <<SH
#!/bin/sh
printf '%s\n' "\$*" >>"$home/opened"
SH
chmod +x "$home/bin/xdg-open"
export PATH=$home/bin:$PATH

# The calendar service on the desktop's bus, started by hand so that it keeps its files in this
# home (activated, it would take the bus's): one calendar, "Work", read from an iCalendar file
# with a meeting of today that holds a video link.
eds=$home/eds
eds_home "$eds"
/usr/bin/python3 - "$eds/today.ics" <<'PY'
import datetime, sys
now = datetime.datetime.now().astimezone()
midnight = now.replace(hour=0, minute=0, second=0, microsecond=0)
start = max(now - datetime.timedelta(minutes=10), midnight)
end = now + datetime.timedelta(minutes=35)
utc = lambda t: t.astimezone(datetime.timezone.utc).strftime("%Y%m%dT%H%M%SZ")
open(sys.argv[1], "w").write("\r\n".join([
    "BEGIN:VCALENDAR", "VERSION:2.0", "PRODID:-//Vuro tests//EN",
    "BEGIN:VEVENT", "UID:design-sync@example.com", "DTSTAMP:" + utc(now),
    "DTSTART:" + utc(start), "DTEND:" + utc(end), "SUMMARY:Design sync",
    "LOCATION:https://acme.zoom.us/j/123456789",
    "ATTENDEE;CN=Ann;PARTSTAT=ACCEPTED:mailto:ann@example.com",
    "ATTENDEE;CN=Bob;PARTSTAT=ACCEPTED:mailto:bob@example.com",
    "END:VEVENT", "END:VCALENDAR", ""]))
PY
eds_calendar "$eds" Work "$eds/today.ics"
for name in org.gnome.evolution.dataserver.Sources5 org.gnome.evolution.dataserver.Calendar8; do
  ! eds_owned "$name" || fail "$name is already on the desktop's bus"
done
eds_start "$eds" || fail "the calendar service did not start"

mkfifo "$home/tray.in" "$home/tray.out"
/usr/bin/python3 "$here/../platform/desktop/tray-host.py" <"$home/tray.in" >"$home/tray.out" &
tray=$!
exec 7>"$home/tray.in" 8<"$home/tray.out"
read -r -t 10 ready <&8 || fail "the tray host did not start"
[ "$ready" = ready ] || fail "the tray host said $ready"
tray() { echo "$1" >&7; read -r -t 10 answer <&8; echo "$answer"; }
registered() { [ "$(tray menu)" != none ]; }
noteRecords() { [[ $(tray menu) == *"Stop Recording the Note"* ]]; }
recordings() { [ "$(log_count "$log" 'note recording sides=')" -ge "$1" ]; }

"$vuro" >"$home/app.out" 2>&1 &
app=$!
wait_for 10 registered || true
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
wait_for 5 noteRecords || fail "while the note records the tray menu reads $(tray menu)"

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
# saved once with its recording, never replaced by the empty run of a second stop. The note
# records for a second first (its length is what is checked), from when its microphone is open.
wait_for 10 recordings 1 || fail "the note's recording did not start"
sleep 1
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

# The next launch puts the window where the file says; it is signed in to the stand-in
# service and may read the calendars.
echo '{"x":120,"y":60,"width":900,"height":690}' >"$data/main-window.json"
echo '{"token": "token-1", "email": "ann@example.com"}' >"$data/account.json"
chmod 600 "$data/account.json"
echo '{"granted": true}' >"$data/calendar-access.json"
"$vuro" >"$home/app.out" 2>&1 &
app=$!
# Until the new copy's item has registered, the host reaches the old one, which has gone.
opened=
opens() {
  opened=$(tray 'click Open Vuro')
  [ "$opened" = clicked ]
}
wait_for 10 opens || true
[ "$opened" = clicked ] || fail "the second launch's tray menu answered $opened"
/usr/bin/python3 "$here/atspi_window.py" "$app" frame 120 60 900 690 || fail "the frame was not restored"

# The Notes section end to end, ending with the meeting's note recording.
title=$(/usr/bin/python3 -c 'import json, os, sys
d = sys.argv[1]
print(json.load(open(os.path.join(d, os.listdir(d)[0]))).get("title", "").strip() or "New note")' "$data/Notes")
sox -t raw -r 16000 -e signed -b 16 -c 1 /usr/share/pocketsphinx/test/data/goforward.raw "$home/speech.wav"
/usr/bin/python3 "$here/atspi_window.py" "$app" notes "$home/speech.wav" "$home/opened" "$title" "$data/Notes" ||
  fail "the Notes section failed"
[ "$(stops)" = 2 ] || fail "the note recorded from its page was stopped $(stops) times in all"
[ "$(durations | wc -l)" = 1 ] || fail "after the deletion the notes are $(ls "$data/Notes")"
[ "$(wc -l <"$home/opened")" = 1 ] || fail "the URL opener was asked for $(cat "$home/opened")"
wait_for 5 noteRecords || fail "the meeting's note does not record: $(tray menu)"

# A quit by Ctrl+Q while a note records: the note is stopped and saved before the process ends.
# Its recording runs (the third of the log), and for a second, as the first note's did.
wait_for 10 recordings 3 || fail "the meeting's note's recording did not start"
sleep 1
# Ctrl+Q in the window, as the user quits from it.
# The main window by its size: the floating panel may be up too.
xid=
for w in $(xdotool search --pid "$app" --onlyvisible --name '^Vuro$'); do
  xdotool getwindowgeometry "$w" | grep -q 'Geometry: 900x690' && xid=$w
done
[ -n "$xid" ] || fail "the window is not on the X server"
xdotool windowfocus --sync "$xid"
xdotool key ctrl+q
wait_for 10 gone "$app" || fail "Ctrl+Q did not quit"
wait "$app" || fail "the application did not quit cleanly the second time"
app=
grep -q 'quit waits for the note' "$log" || fail "the quit did not wait for the note"
[ "$(stops)" = 3 ] || fail "the meeting's note was not stopped before the quit"
d=$(durations)
[ "$(echo "$d" | wc -l)" = 1 ] && [ "$d" -ge 1 ] || fail "the saved notes last $d s"
grep -Eq '"title": *"Design sync"' "$data/Notes"/* || fail "the meeting's note is saved as $(cat "$data/Notes"/*)"
! grep -E 'qrc:|\.qml|QML|QQuick' "$home/app.out" || fail "the window warned"

# What the stand-in service was asked: "What did I miss?" and the typed question over the
# note's transcript of the speech, and the summary after the stop.
echo requests >&"${SERVICE[1]}"
asked=
while read -r -t 10 request <&"${SERVICE[0]}"; do
  [ "$request" = end ] && break
  asked+=$request$'\n'
done
[ "$request" = end ] || fail "the stand-in service did not tell its requests"
/usr/bin/python3 - "$asked" <<'PY' || fail "the stand-in service was asked: $asked"
import json, sys
requests = [line.partition(" ")[::2] for line in sys.argv[1].splitlines()]
asks = [json.loads(body) for path, body in requests if path == "notes/ask"]
assert len(asks) == 2, asks
assert asks[0]["missed"] is True and asks[0].get("question") is None, asks[0]
assert asks[1]["missed"] is False and asks[1]["question"] == "Who owns the budget?", asks[1]
assert all("forward" in json.dumps(a["note"]) for a in asks), "the questions came without the speech's words"
assert sum(path == "notes/summary" for path, _ in requests) >= 1, "no summary was asked for"
PY
echo "main window ok"
