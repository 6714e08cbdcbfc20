#!/usr/bin/env bash
# Drives the Notes section over AT-SPI: a private X server, session bus and accessibility bus,
# the section shown by vuro_notes_show over fakes, and atspi_notes.py working it by names.
set -euo pipefail
show=$1
. "$(dirname "$0")/atspi-session.sh"
session_need Xvfb dbus-daemon dbus-send xdotool /usr/libexec/at-spi-bus-launcher /usr/bin/python3
session_x
session_bus
session_atspi

export TZ=UTC
mkfifo "$R/out" "$R/in"
# Its output first: the driver's shell opens that end before the driver opens the input.
"$show" >"$R/out" <"$R/in" 2>"$R/err" &
show_pid=$!
pids+=($show_pid)
/usr/bin/python3 "$here/atspi_notes.py" "$show_pid" "$R/in" <"$R/out" || {
  echo "--- vuro_notes_show stderr" >&2
  cat "$R/err" >&2
  exit 1
}
# The driver closed the input: the program ends, with a failure on any QML warning.
wait "$show_pid" || {
  echo "vuro_notes_show failed:" >&2
  cat "$R/err" >&2
  exit 1
}
echo ok
