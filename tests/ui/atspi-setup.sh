#!/usr/bin/env bash
# Drives the vocabulary page and the sign-in panel over AT-SPI: a private X server, session bus
# and accessibility bus, each page shown by vuro_setup_pages in a temporary home, and
# atspi_setup.py typing into its fields and pressing its buttons by their names.
set -euo pipefail
pages=$1
. "$(dirname "$0")/atspi-session.sh"
session_need Xvfb xdotool dbus-daemon dbus-send /usr/libexec/at-spi-bus-launcher /usr/bin/python3
session_x
session_bus
session_atspi

for page in dictionary signin; do
  export HOME=$R/home-$page
  mkdir -p "$HOME"
  mkfifo "$R/out-$page"
  "$pages" --page "$page" >"$R/out-$page" 2>"$R/err-$page" &
  pids+=($!)
  /usr/bin/python3 "$here/atspi_setup.py" "$page" "$!" "$HOME/Library/Application Support/Vuro" <"$R/out-$page" || {
    echo "--- vuro_setup_pages --page $page stderr" >&2
    cat "$R/err-$page" >&2
    exit 1
  }
done
