#!/usr/bin/env bash
# Drives a note's page over AT-SPI: a private X server, session bus and accessibility bus, the
# page shown by vuro_note_page_show, and atspi_note.py pressing its controls by their names.
set -euo pipefail
show=$1
. "$(dirname "$0")/atspi-session.sh"
session_need Xvfb xdotool dbus-daemon dbus-send /usr/libexec/at-spi-bus-launcher /usr/bin/python3
session_x
session_bus
session_atspi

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
