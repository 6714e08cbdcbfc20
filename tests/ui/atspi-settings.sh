#!/usr/bin/env bash
# Drives the settings page over AT-SPI: a private X server, the calendar service's private
# session bus with the accessibility bus on it, a temporary home and autostart folders, the
# page shown by vuro_settings_page and atspi_settings.py changing every setting by name.
set -euo pipefail
page=$1
calendar=$2
here=$(cd "$(dirname "$0")" && pwd)
R=$(mktemp -d)
pids=()
cleanup() {
  local i
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
  # Every client of the private bus (the accessibility bus and its registry included) goes too.
  "$calendar" stop "$R/cal" >/dev/null 2>&1 || true
  rm -rf "$R"
}
trap cleanup EXIT
for tool in Xvfb dbus-send xdotool /usr/libexec/at-spi-bus-launcher /usr/bin/python3; do
  command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 1; }
done

"$calendar" start "$R/cal" >/dev/null
export DBUS_SESSION_BUS_ADDRESS=unix:path=$R/cal/bus
export XDG_RUNTIME_DIR=$R/xdg
mkdir -m 700 "$XDG_RUNTIME_DIR"
Xvfb -displayfd 3 -screen 0 1280x2200x24 -nolisten tcp 3>"$R/display" 2>"$R/xvfb.log" &
pids+=($!)
for _ in $(seq 250); do [ -s "$R/display" ] && break; sleep 0.02; done
[ -s "$R/display" ] || { echo "Xvfb did not start" >&2; cat "$R/xvfb.log" >&2; exit 1; }
export DISPLAY=:$(cat "$R/display")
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

# The page's own home: settings, history, Claude Desktop's file and the autostart folders.
export HOME=$R/home XDG_CONFIG_HOME=$R/home/.config XDG_CONFIG_DIRS=$R/system
mkdir -p "$HOME/Library/Application Support/Vuro" "$R/system"
for i in 1 2 3; do
  printf '{"id":"0000000%s-0000-4000-8000-000000000000","date":788000000,"kind":"dictation","appName":"Mail","raw":"hello %s","text":"Hello %s.","seconds":1.0}\n' \
    "$i" "$i" "$i"
done >"$HOME/Library/Application Support/Vuro/history.jsonl"

mkfifo "$R/out"
"$page" --height 2100 >"$R/out" 2>"$R/err" &
pids+=($!)
/usr/bin/python3 "$here/atspi_settings.py" "$!" "$HOME" "$page" <"$R/out" || {
  echo "--- vuro_settings_page stderr" >&2
  cat "$R/err" >&2
  exit 1
}
