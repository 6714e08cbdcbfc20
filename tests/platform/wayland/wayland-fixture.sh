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

running() {
  local state
  state=$(ps -o stat= -p "$1" 2>/dev/null) || return 1
  case "$state" in Z*) return 1 ;; esac
}

# Ends one process we started, by its id, and waits for it.
end() {
  local pid=$1
  [ -n "$pid" ] || return 0
  kill "$pid" 2>/dev/null || return 0
  for _ in $(seq 100); do running "$pid" || return 0; sleep 0.02; done
  kill -9 "$pid" 2>/dev/null || true
}

stop() {
  [ -d "$D" ] || return 0
  for f in registryd a11ybus launcher sway dbus; do
    if [ -f "$D/$f.pid" ]; then
      end "$(cat "$D/$f.pid")"
      rm -f "$D/$f.pid"
    fi
  done
  rm -f "$D/env"
}

need() {
  command -v "$1" >/dev/null || [ -x "$1" ] || { echo "$1 is not installed (package $2)" >&2; exit 1; }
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

    dbus-daemon --session --fork --print-address=4 --print-pid=5 4>"$D/dbus.addr" 5>"$D/dbus.pid" </dev/null >/dev/null 2>&1
    export DBUS_SESSION_BUS_ADDRESS=$(cat "$D/dbus.addr")

    printf 'output HEADLESS-1 resolution 1280x800\nxwayland disable\n' >"$D/sway.conf"
    # No terminal and no inherited output: CTest waits for open output pipes.
    setsid env XDG_RUNTIME_DIR="$D/wl" HOME="$D/home" WLR_BACKENDS=headless WLR_RENDERER=pixman \
      setpriv --reuid=65534 --regid=65534 --clear-groups -- sway -c "$D/sway.conf" </dev/null >"$D/sway.log" 2>&1 &
    echo $! >"$D/sway.pid"
    sock=
    for _ in $(seq 500); do
      sock=$(ls "$D"/wl/sway-ipc.*.sock 2>/dev/null | head -1 || true)
      [ -n "$sock" ] && SWAYSOCK=$sock swaymsg -t get_version >/dev/null 2>&1 && break
      sock=
      sleep 0.01
    done
    [ -n "$sock" ] || { echo "sway did not start:" >&2; cat "$D/sway.log" >&2; stop; exit 1; }
    display=$(ls "$D"/wl/wayland-? | head -1)

    setsid /usr/libexec/at-spi-bus-launcher --launch-immediately --a11y=1 </dev/null >"$D/launcher.log" 2>&1 &
    echo $! >"$D/launcher.pid"
    address=
    for _ in $(seq 250); do
      address=$(dbus-send --session --print-reply=literal --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress 2>/dev/null | tr -d ' ' || true)
      [ -n "$address" ] && break
      sleep 0.02
    done
    [ -n "$address" ] || { echo "the AT-SPI bus did not start:" >&2; cat "$D/launcher.log" >&2; stop; exit 1; }
    pgrep -P "$(cat "$D/launcher.pid")" dbus-daemon >"$D/a11ybus.pid" || true
    dbus-send --bus="$address" --print-reply --dest=org.a11y.atspi.Registry /org/a11y/atspi/accessible/root \
      org.freedesktop.DBus.Properties.Get string:org.a11y.atspi.Accessible string:ChildCount >/dev/null 2>&1 || true
    dbus-send --bus="$address" --print-reply=literal --dest=org.freedesktop.DBus / \
      org.freedesktop.DBus.GetConnectionUnixProcessID string:org.a11y.atspi.Registry 2>/dev/null |
      awk '{print $2}' >"$D/registryd.pid" || true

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
