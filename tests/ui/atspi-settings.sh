#!/usr/bin/env bash
# Drives the settings page over AT-SPI: a private X server, the calendar service's private
# session bus with the accessibility bus on it, a temporary home and autostart folders, the
# page shown by vuro_settings_page and atspi_settings.py changing every setting by name.
set -euo pipefail
page=$1
calendar=$2
. "$(dirname "$0")/atspi-session.sh"
# Every client of the private bus (the accessibility bus and its registry included) goes too.
session_stop_more() { "$calendar" stop "$R/cal" >/dev/null 2>&1 || true; }
session_need Xvfb dbus-send xdotool /usr/libexec/at-spi-bus-launcher /usr/bin/python3

"$calendar" start "$R/cal" >/dev/null
export DBUS_SESSION_BUS_ADDRESS=unix:path=$R/cal/bus
session_x 1280x2200x24
session_atspi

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
