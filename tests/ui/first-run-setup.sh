#!/usr/bin/env bash
# The first run of the desktop program with the microphone switched off in the desktop's
# privacy setting: the setup window opens with the Microphone row asking and Accessibility
# granted; switching the microphone on shows within about a second, the practice box takes
# the focus, and a dictation spoken while it has it lands in it.
#   first-run-setup.sh VURO DESKTOP_DIR PULSE_DIR
set -euo pipefail
vuro=${1:?vuro} desktop=${2:?desktop folder} pulse=${3:?pulse folder}
here=$(cd "$(dirname "$0")" && pwd)
set -a
. "$desktop/env"
set +a
home=$(mktemp -d)
chmod 700 "$home"
app=
cleanup() {
  [ -n "$app" ] && kill "$app" 2>/dev/null || true
  rm -rf "$home"
}
trap cleanup EXIT
# The desktop's settings in a keyfile of this home, so the switch is this test's alone.
export HOME=$home XDG_CONFIG_HOME=$home/.config GSETTINGS_BACKEND=keyfile
export PULSE_SERVER=unix:$pulse/native ASAN_OPTIONS=detect_leaks=0 PYTHONDONTWRITEBYTECODE=1
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_QUICK_BACKEND=software QT_FONT_DPI=96 QT_SCALE_FACTOR=1
gsettings set org.gnome.desktop.privacy disable-microphone true
[ "$(gsettings get org.gnome.desktop.privacy disable-microphone)" = true ] || { echo "the switch did not stick" >&2; exit 1; }
data="$home/Library/Application Support/Vuro"
mkdir -p "$data"
echo '{"speech": "mac", "cleanup": false, "serverURL": "http://127.0.0.1:9/api/v1"}' >"$data/config.json"
log="$home/Library/Logs/Vuro.log"
sox -t raw -r 16000 -e signed -b 16 -c 1 /usr/share/pocketsphinx/test/data/goforward.raw "$home/speech.wav" pad 0 0.5

"$vuro" >"$home/app.out" 2>&1 &
app=$!
/usr/bin/python3 "$here/first_run_setup.py" "$app" "$log" "$home/speech.wav" || {
  echo "--- log" >&2
  cat "$log" >&2 || true
  echo "--- output" >&2
  cat "$home/app.out" >&2
  exit 1
}
kill -TERM "$app"
wait "$app" || { echo "the application did not quit cleanly: $(cat "$home/app.out")" >&2; exit 1; }
app=
echo "first run ok"
