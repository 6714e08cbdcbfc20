#!/usr/bin/env bash
# Starts or stops the headless desktop of the desktop tests.
#   desktop-fixture.sh start DIR   Xvfb, a private session bus and the AT-SPI bus (enabled);
#                                  DIR/env holds DISPLAY, DBUS_SESSION_BUS_ADDRESS and
#                                  XDG_RUNTIME_DIR for the tests
#   desktop-fixture.sh stop DIR
set -euo pipefail
cmd=${1:?start or stop}
D=${2:?folder}
. "$(dirname "$0")/../../support/sh/session.sh"

stop() {
  [ -d "$D" ] || return 0
  # In reverse order of starting; the registry daemon and the AT-SPI bus were started for us.
  stop_started "$D" registryd a11ybus launcher dbus xvfb
  rm -f "$D/env"
}

case "$cmd" in
  start)
    need Xvfb xvfb
    need dbus-daemon dbus
    need /usr/libexec/at-spi-bus-launcher at-spi2-core
    need xdotool xdotool
    stop
    mkdir -p "$D"
    chmod 700 "$D"
    rm -rf "$D/xdg" "$D/display"
    mkdir -m 700 "$D/xdg"
    export XDG_RUNTIME_DIR=$D/xdg
    unset NO_AT_BRIDGE AT_SPI_BUS_ADDRESS || true

    # No terminal and no inherited output: CTest waits for open output pipes.
    setsid Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$D/display" </dev/null >"$D/xvfb.log" 2>&1 &
    echo $! >"$D/xvfb.pid"
    wait_for 4 test -s "$D/display" || { echo "Xvfb did not start:" >&2; cat "$D/xvfb.log" >&2; stop; exit 1; }
    export DISPLAY=:$(cat "$D/display")

    start_session_bus "$D"
    start_atspi_bus "$D" || { stop; exit 1; }

    cat >"$D/env" <<ENV
DISPLAY=$DISPLAY
DBUS_SESSION_BUS_ADDRESS=$DBUS_SESSION_BUS_ADDRESS
XDG_RUNTIME_DIR=$XDG_RUNTIME_DIR
ENV
    echo "desktop ready on $DISPLAY"
    ;;
  stop)
    stop
    ;;
  *)
    echo "usage: $0 start|stop DIR" >&2
    exit 2
    ;;
esac
