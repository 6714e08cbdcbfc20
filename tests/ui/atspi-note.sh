#!/usr/bin/env bash
# Drives a note's page over AT-SPI: a private X server, session bus and accessibility bus, the
# page shown by vuro_note_page_show, and atspi_note.py pressing its controls by their names.
set -euo pipefail
show=$1
here=$(cd "$(dirname "$0")" && pwd)
R=$(mktemp -d)
pids=()
cleanup() {
  local i
  [ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ] && registry_pid=$(dbus-send --session --print-reply=literal \
    --dest=org.freedesktop.DBus / org.freedesktop.DBus.GetConnectionUnixProcessID \
    string:org.a11y.atspi.Registry 2>/dev/null | awk '{print $2}') || registry_pid=
  [ -n "${registry_pid:-}" ] && kill "$registry_pid" 2>/dev/null || true
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
  [ -f "$R/dbus.pid" ] && kill "$(cat "$R/dbus.pid")" 2>/dev/null || true
  rm -rf "$R"
}
trap cleanup EXIT
for tool in Xvfb xdotool dbus-daemon dbus-send /usr/libexec/at-spi-bus-launcher /usr/bin/python3; do
  command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 1; }
done

export XDG_RUNTIME_DIR=$R/xdg
mkdir -m 700 "$XDG_RUNTIME_DIR"
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$R/display" 2>"$R/xvfb.log" &
pids+=($!)
for _ in $(seq 250); do [ -s "$R/display" ] && break; sleep 0.02; done
[ -s "$R/display" ] || { echo "Xvfb did not start" >&2; cat "$R/xvfb.log" >&2; exit 1; }
export DISPLAY=:$(cat "$R/display")
dbus-daemon --session --fork --print-address=4 --print-pid=5 4>"$R/dbus.addr" 5>"$R/dbus.pid"
export DBUS_SESSION_BUS_ADDRESS=$(cat "$R/dbus.addr")
/usr/libexec/at-spi-bus-launcher --launch-immediately --a11y=1 >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 250); do
  dbus-send --session --print-reply=literal --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress \
    >/dev/null 2>&1 && break
  sleep 0.02
done
unset NO_AT_BRIDGE XDG_CURRENT_DESKTOP
export QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_QUICK_CONTROLS_STYLE=Basic QT_FONT_DPI=96 QT_SCALE_FACTOR=1
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$here/lsan.supp"

mkfifo "$R/out"
"$show" >"$R/out" 2>"$R/err" &
show_pid=$!
pids+=($show_pid)
/usr/bin/python3 "$here/atspi_note.py" "$show_pid" <"$R/out" || {
  echo "--- vuro_note_page_show stderr" >&2
  cat "$R/err" >&2
  exit 1
}
# It ends on the script's SIGTERM; a QML warning or a leak fails it.
wait "$show_pid" || {
  echo "--- vuro_note_page_show failed" >&2
  cat "$R/err" >&2
  exit 1
}
