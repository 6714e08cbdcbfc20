#!/usr/bin/env bash
# The desktop application's launch, memory and dictation figures, in the headless desktop of
# the tests (Xvfb, private session bus, AT-SPI, tray host, private PulseAudio).
#   bench/desktop/run.sh [BUILD [RUNS]]   BUILD: a Release build folder (default build/bench)
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
BUILD=${1:-$ROOT/build/bench}
RUNS=${2:-9}
vuro=$(cd "$BUILD" && pwd)/vuro
D=$(mktemp -d)
app= field= tray=
cleanup() {
  [ -n "$app" ] && kill "$app" 2>/dev/null || true
  [ -n "$field" ] && kill "$field" 2>/dev/null || true
  [ -n "$tray" ] && kill "$tray" 2>/dev/null || true
  "$ROOT/tests/platform/pulse-fixture.sh" stop "$D/pulse" || true
  "$ROOT/tests/platform/desktop/desktop-fixture.sh" stop "$D/session" || true
  rm -rf "$D"
}
trap cleanup EXIT
"$ROOT/tests/platform/desktop/desktop-fixture.sh" start "$D/session"
"$ROOT/tests/platform/pulse-fixture.sh" start "$D/pulse"
set -a
. "$D/session/env"
set +a
export HOME=$D/home PULSE_SERVER=unix:$D/pulse/native PULSE_COOKIE=$D/pulse/cookie
mkdir -p "$HOME/Library/Application Support/Vuro"
chmod 700 "$HOME"
echo '{"speech": "mac", "cleanup": false, "microphone": "auto"}' >"$HOME/Library/Application Support/Vuro/config.json"
log="$HOME/Library/Logs/Vuro.log"
# A history at its limit: every dictation then drops the oldest entry and rewrites the file.
/usr/bin/python3 -c 'import json, sys, uuid
for i in range(1000):
    print(json.dumps({"id": str(uuid.uuid4()).upper(), "date": 700000000 + i, "kind": "dictation", "appName": "Editor",
                      "raw": "go forward ten meters " * 4, "text": "Go forward ten meters. " * 4, "seconds": 5}))' \
  >"$HOME/Library/Application Support/Vuro/history.jsonl"
now() { date +%s%N; }
ms() { echo $(( ($2 - $1) / 1000000 )); }

mkfifo "$D/tray.in" "$D/tray.out"
/usr/bin/python3 "$ROOT/tests/platform/desktop/tray-host.py" <"$D/tray.in" >"$D/tray.out" &
tray=$!
exec 7>"$D/tray.in" 8<"$D/tray.out"
read -r -t 10 _ <&8
menu() { echo menu >&7; read -r -t 10 items <&8; echo "$items"; }

coproc FIELD { exec /usr/bin/python3 "$ROOT/tests/desktop-windows/field-window.py"; }
field=$FIELD_PID
ask() { echo "$1" >&"${FIELD[1]}"; read -r -t 10 reply <&"${FIELD[0]}"; echo "$reply"; }
read -r -t 10 _ xid <&"${FIELD[0]}"
ask 'copy "earlier"' >/dev/null  # the user's clipboard, saved and put back at each paste
ask 'focus field' >/dev/null
xdotool windowfocus --sync "$xid"

# Launch to ready: the tray item registered, the keys watched (the launch line follows the
# key monitor's start) and the speech model prepared.
start=$(now)
"$vuro" >"$D/app.out" 2>&1 &
app=$!
tray_at= keys_at= model_at=
for _ in $(seq 1000); do
  [ -z "$tray_at" ] && [ "$(menu)" != none ] && tray_at=$(now)
  [ -z "$keys_at" ] && grep -q ' launch ' "$log" 2>/dev/null && keys_at=$(now)
  [ -z "$model_at" ] && grep -q 'speech model ready' "$log" 2>/dev/null && model_at=$(now)
  [ -n "$tray_at" ] && [ -n "$keys_at" ] && [ -n "$model_at" ] && break
  sleep 0.005
done
[ -n "$tray_at" ] && [ -n "$keys_at" ] && [ -n "$model_at" ] || { cat "$D/app.out" "$log" >&2; exit 1; }
echo "launch to tray shown: $(ms "$start" "$tray_at") ms"
echo "launch to keys watched: $(ms "$start" "$keys_at") ms"
echo "launch to model prepared: $(ms "$start" "$model_at") ms"
sleep 2
echo "resident memory idle, model prepared: $(awk '/VmRSS/ {print int($2 / 1024)}' "/proc/$app/status") MB"
# The tray menu opened as a host does; each opening's round trip holds the main thread's stall.
read -r longest median < <(/usr/bin/python3 "$ROOT/bench/desktop/stall-probe.py" menu 20)
echo "tray menu opening, 20 times: longest $longest ms (median $median)"
# The main thread's longest stall over the dictations below, probed every 2 ms.
mkfifo "$D/probe.in"
/usr/bin/python3 "$ROOT/bench/desktop/stall-probe.py" watch <"$D/probe.in" >"$D/stall" &
probe=$!
exec 6>"$D/probe.in"

# A 5-second utterance: the test phrase twice, padded with silence.
raw=/usr/share/pocketsphinx/test/data/goforward.raw
sox -V1 -t raw -r 16000 -e signed -b 16 -c 1 "$raw" -t raw -r 16000 -e signed -b 16 -c 1 "$raw" "$D/speech.wav" pad 0 5 trim 0 5
key() {
  /usr/bin/python3 -c 'import ctypes,sys
x=ctypes.CDLL("libX11.so.6"); t=ctypes.CDLL("libXtst.so.6"); x.XOpenDisplay.restype=ctypes.c_void_p
d=ctypes.c_void_p(x.XOpenDisplay(None)); t.XTestFakeKeyEvent(d,108,int(sys.argv[1]),0); x.XSync(d,0)' "$1"
}
for n in $(seq "$RUNS"); do
  ask 'set field ""' >/dev/null
  key 1
  sleep 0.3
  paplay --device=feed "$D/speech.wav"
  sleep 0.2
  key 0
  for _ in $(seq 200); do [ "$(grep -c 'dictation how=mac' "$log")" -ge "$n" ] && break; sleep 0.05; done
  sleep 1.3  # the earlier clipboard comes back before the next one
done
exec 6>&-
wait "$probe"
read -r longest median <"$D/stall"
echo "main thread during the dictations: longest stall $longest ms (median response $median)"
grep 'dictation how=mac' "$log" | sed 's/.*total_ms=\([0-9]*\).*/\1/' | sort -n >"$D/totals"
echo "key release to Ctrl+V sent, $RUNS dictations of 5 s: median $(sed -n "$(( (RUNS + 1) / 2 ))p" "$D/totals") ms" \
  "(min $(head -n 1 "$D/totals"), max $(tail -n 1 "$D/totals"))"
# Its parts, from the application's "paste parts" line of each dictation (microseconds):
# the speech's finish after the release, the wait for the field's snapshot, saving the user's
# clipboard, taking the clipboard for the text, and the Ctrl+V key events.
for part in finish snapshot save take keys; do
  grep 'paste parts' "$log" | sed "s/.* ${part}_us=\([0-9]*\).*/\1/" | sort -n >"$D/part"
  awk -v part="$part" -v runs="$RUNS" '{ v[NR] = $1 } END {
    printf "  %s: median %.2f ms (min %.2f, max %.2f)\n", part, v[int((NR + 1) / 2)] / 1000, v[1] / 1000, v[NR] / 1000 }' "$D/part"
done
kill -TERM "$app"
wait "$app" || true
app=
