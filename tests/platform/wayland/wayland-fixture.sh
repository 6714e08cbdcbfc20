#!/usr/bin/env bash
# Starts or stops the headless Wayland session of the Wayland tests.
#   wayland-fixture.sh start DIR   sway on its headless backend (as uid 65534: it refuses root),
#                                  a private session bus and the AT-SPI bus (enabled); DIR/env
#                                  holds WAYLAND_DISPLAY, SWAYSOCK, DBUS_SESSION_BUS_ADDRESS and
#                                  XDG_RUNTIME_DIR for the tests
#   wayland-fixture.sh stop DIR
set -euo pipefail
cmd=${1:?start or stop}
D=${2:?folder}
. "$(dirname "$0")/../../support/sh/session.sh"

stop() {
  [ -d "$D" ] || return 0
  stop_started "$D" registryd a11ybus launcher sway dbus
  rm -f "$D/env"
}

# Sets `sock` once sway answers on its IPC socket.
sway_answers() {
  sock=$(ls "$D"/wl/sway-ipc.*.sock 2>/dev/null | head -1 || true)
  [ -n "$sock" ] && SWAYSOCK=$sock swaymsg -t get_version >/dev/null 2>&1 && return 0
  sock=
  return 1
}

case "$cmd" in
  start)
    need sway sway
    need swaymsg sway
    need setpriv util-linux
    need dbus-daemon dbus
    need /usr/libexec/at-spi-bus-launcher at-spi2-core
    stop
    mkdir -p "$D"
    chmod 755 "$D"
    rm -rf "$D/xdg" "$D/wl" "$D/home"
    install -d -m 700 "$D/xdg"
    install -d -m 700 -o 65534 -g 65534 "$D/wl" "$D/home"
    export XDG_RUNTIME_DIR=$D/xdg
    unset DISPLAY WAYLAND_DISPLAY SWAYSOCK NO_AT_BRIDGE AT_SPI_BUS_ADDRESS || true

    start_session_bus "$D"

    printf 'output HEADLESS-1 resolution 1280x800\nxwayland disable\n' >"$D/sway.conf"
    # No terminal and no inherited output: CTest waits for open output pipes.
    setsid env XDG_RUNTIME_DIR="$D/wl" HOME="$D/home" WLR_BACKENDS=headless WLR_RENDERER=pixman \
      setpriv --reuid=65534 --regid=65534 --clear-groups -- sway -c "$D/sway.conf" </dev/null >"$D/sway.log" 2>&1 &
    echo $! >"$D/sway.pid"
    sock=
    wait_for 5 sway_answers || { echo "sway did not start:" >&2; cat "$D/sway.log" >&2; stop; exit 1; }
    display=$(ls "$D"/wl/wayland-? | head -1)

    start_atspi_bus "$D" || { stop; exit 1; }

    cat >"$D/env" <<ENV
WAYLAND_DISPLAY=$display
SWAYSOCK=$sock
DBUS_SESSION_BUS_ADDRESS=$DBUS_SESSION_BUS_ADDRESS
XDG_RUNTIME_DIR=$XDG_RUNTIME_DIR
ENV
    echo "wayland session ready on $display"
    ;;
  stop)
    stop
    ;;
  *)
    echo "usage: $0 start|stop DIR" >&2
    exit 2
    ;;
esac
