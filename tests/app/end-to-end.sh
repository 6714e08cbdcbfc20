#!/usr/bin/env bash
# The main job end to end in the headless desktop: the dictation key is held through XTest,
# real speech plays into the virtual microphone, and on release the words land in the test
# window's field while the user's earlier clipboard comes back.
#   end-to-end.sh VURO DESKTOP_DIR PULSE_DIR FIELD_WINDOW
set -euo pipefail
vuro=${1:?vuro} desktop=${2:?desktop folder} pulse=${3:?pulse folder} window=${4:?field window}
set -a
. "$desktop/env"
set +a
home=$(mktemp -d)
chmod 700 "$home"
app= field=
cleanup() {
  [ -n "$app" ] && kill "$app" 2>/dev/null || true
  [ -n "$field" ] && kill "$field" 2>/dev/null || true
  rm -rf "$home"
}
trap cleanup EXIT
export HOME=$home PULSE_SERVER=unix:$pulse/native ASAN_OPTIONS=detect_leaks=0
data="$home/Library/Application Support/Vuro"
mkdir -p "$data"
echo '{"speech": "mac", "cleanup": false, "microphone": "auto"}' >"$data/config.json"
log="$home/Library/Logs/Vuro.log"
fail() { echo "$1" >&2; [ -f "$log" ] && cat "$log" >&2; exit 1; }

coproc FIELD { exec /usr/bin/python3 "$window"; }
field=$FIELD_PID
ask() { echo "$1" >&"${FIELD[1]}"; read -r -t 10 reply <&"${FIELD[0]}"; echo "$reply"; }
# The window manager's active window, which a desktop without one does not set.
activate() {
  /usr/bin/python3 - "$1" <<'PY'
import ctypes, sys
x = ctypes.CDLL("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
d = x.XOpenDisplay(None)
x.XInternAtom.restype = ctypes.c_ulong
x.XDefaultRootWindow.restype = ctypes.c_ulong
root = x.XDefaultRootWindow(ctypes.c_void_p(d))
atom = x.XInternAtom(ctypes.c_void_p(d), b"_NET_ACTIVE_WINDOW", 0)
value = ctypes.c_long(int(sys.argv[1]))
x.XChangeProperty(ctypes.c_void_p(d), ctypes.c_ulong(root), ctypes.c_ulong(atom), ctypes.c_ulong(33), 32, 0,
                  ctypes.byref(value), 1)
x.XCloseDisplay(ctypes.c_void_p(d))
PY
}
# A key by its code (right Alt is 108 whatever the keymap calls it), through XTest.
key() {
  /usr/bin/python3 - "$1" "$2" <<'PY'
import ctypes, sys
x = ctypes.CDLL("libX11.so.6")
t = ctypes.CDLL("libXtst.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
d = ctypes.c_void_p(x.XOpenDisplay(None))
t.XTestFakeKeyEvent(d, int(sys.argv[2]), 1 if sys.argv[1] == "down" else 0, 0)
x.XSync(d, 0)
x.XCloseDisplay(d)
PY
}
read -r -t 10 ready xid <&"${FIELD[0]}" || fail "the test window did not open"
[ "$ready" = ready ] || fail "the test window said $ready"
ask 'copy "earlier"' >/dev/null
ask 'focus field' >/dev/null
xdotool windowfocus --sync "$xid"
activate "$xid"

"$vuro" >"$home/app.out" 2>&1 &
app=$!
for _ in $(seq 150); do grep -q 'speech model ready' "$log" 2>/dev/null && break; sleep 0.1; done
grep -q 'speech model ready' "$log" || fail "the application did not get ready: $(cat "$home/app.out")"
sleep 0.5

sox -t raw -r 16000 -e signed -b 16 -c 1 /usr/share/pocketsphinx/test/data/goforward.raw "$home/speech.wav"
# Holds right Alt while the speech plays, then waits for the n-th dictation's log line.
dictate() {
  key down 108
  sleep 0.5
  paplay --device=feed "$home/speech.wav"
  sleep 0.5
  key up 108
  for _ in $(seq 200); do [ "$(grep -c 'dictation how=mac' "$log")" -ge "$1" ] && break; sleep 0.1; done
  [ "$(grep -c 'dictation how=mac' "$log")" -ge "$1" ] || fail "no dictation $1"
}
dictate 1
text=$(ask 'get field')
[[ $text == *"go forward ten meters"* ]] || fail "the field holds $text"
sleep 1.2
clip=$(ask 'clipboard')
[ "$clip" = '"earlier"' ] || fail "the clipboard holds $clip"
history="$data/history.jsonl"
[ "$(wc -l <"$history")" = 1 ] || fail "the history holds $(cat "$history")"

# A password field gets its words typed, but nothing of it is kept.
ask 'focus secret' >/dev/null
dictate 2
secret=$(ask 'get secret')
[[ $secret == *"go forward ten meters"* ]] || fail "the password field holds $secret"
[ "$(wc -l <"$history")" = 1 ] || fail "the password dictation went into the history"

# A second launch hands over to this one and exits.
timeout 10 "$vuro" >"$home/second.out" 2>&1 || fail "the second launch failed: $(cat "$home/second.out")"

kill -TERM "$app"
wait "$app" || fail "the application did not quit cleanly"
app=
echo "end to end ok"
