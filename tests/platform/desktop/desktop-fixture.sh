#!/usr/bin/env bash
# Starts or stops the headless desktop of the desktop tests.
#   desktop-fixture.sh start DIR   Xvfb, a private session bus and the AT-SPI bus (enabled);
#                                  DIR/env holds DISPLAY, DBUS_SESSION_BUS_ADDRESS and
#                                  XDG_RUNTIME_DIR for the tests
#   desktop-fixture.sh stop DIR
set -euo pipefail
cmd=${1:?start or stop}
D=${2:?folder}

# True while the process runs (an exited one waiting for its parent to reap it does not).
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
  # In reverse order of starting; the registry daemon and the AT-SPI bus were started for us.
  for f in registryd a11ybus launcher dbus xvfb; do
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
    for _ in $(seq 200); do [ -s "$D/display" ] && break; sleep 0.02; done
    [ -s "$D/display" ] || { echo "Xvfb did not start:" >&2; cat "$D/xvfb.log" >&2; stop; exit 1; }
    export DISPLAY=:$(cat "$D/display")

    dbus-daemon --session --fork --print-address=4 --print-pid=5 4>"$D/dbus.addr" 5>"$D/dbus.pid" </dev/null >/dev/null 2>&1
    export DBUS_SESSION_BUS_ADDRESS=$(cat "$D/dbus.addr")

    setsid /usr/libexec/at-spi-bus-launcher --launch-immediately --a11y=1 </dev/null >"$D/launcher.log" 2>&1 &
    echo $! >"$D/launcher.pid"
    address=
    for _ in $(seq 250); do
      address=$(dbus-send --session --print-reply=literal --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress 2>/dev/null | tr -d ' ' || true)
      [ -n "$address" ] && break
      sleep 0.02
    done
    [ -n "$address" ] || { echo "the AT-SPI bus did not start:" >&2; cat "$D/launcher.log" >&2; stop; exit 1; }
    # The bus the launcher started, and the registry it starts on first use: ours to stop.
    pgrep -P "$(cat "$D/launcher.pid")" dbus-daemon >"$D/a11ybus.pid" || true
    dbus-send --bus="$address" --print-reply --dest=org.a11y.atspi.Registry /org/a11y/atspi/accessible/root \
      org.freedesktop.DBus.Properties.Get string:org.a11y.atspi.Accessible string:ChildCount >/dev/null 2>&1 || true
    dbus-send --bus="$address" --print-reply=literal --dest=org.freedesktop.DBus / \
      org.freedesktop.DBus.GetConnectionUnixProcessID string:org.a11y.atspi.Registry 2>/dev/null |
      awk '{print $2}' >"$D/registryd.pid" || true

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
