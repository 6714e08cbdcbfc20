#!/usr/bin/env bash
# Drives the Home page over AT-SPI: a private X server, session bus and accessibility bus, the
# page shown by vuro_render --show, and atspi_home.py pressing its controls by their names.
set -euo pipefail
render=$1
. "$(dirname "$0")/atspi-session.sh"
session_need Xvfb dbus-daemon dbus-send /usr/libexec/at-spi-bus-launcher /usr/bin/python3
session_x
session_bus
session_atspi

mkfifo "$R/out"
"$render" --show --sample --now 1797700000 --zone UTC >"$R/out" 2>"$R/err" &
pids+=($!)
/usr/bin/python3 "$here/atspi_home.py" "$!" <"$R/out" || {
  echo "--- vuro_render stderr" >&2
  cat "$R/err" >&2
  exit 1
}
