#!/usr/bin/env bash
# Starts or stops a private session bus with a notification server for the reminder tests.
#   notify-fixture.sh start DIR standin   the stand-in server (notify-standin.py)
#   notify-fixture.sh start DIR dunst     dunst on a virtual X display
#   notify-fixture.sh stop DIR
# The bus is at unix:path=DIR/bus. Its configuration has no service folders, so nothing is
# started behind the test's back and a missing server is seen as missing.
set -euo pipefail
cmd=${1:?start or stop}
D=${2:?folder}
HERE=$(cd "$(dirname "$0")" && pwd)

. "$HERE/../../support/sh/session.sh"

stop() {
  stop_started "$D" server xvfb dbus
}

# The name has an owner, or the server that was to take it has ended.
ownedOrGone() {
  owned "$1" || ! running "$(cat "$D/server.pid")"
}
owned() {
  DBUS_SESSION_BUS_ADDRESS=unix:path=$D/bus gdbus call --session --dest org.freedesktop.DBus \
    --object-path /org/freedesktop/DBus --method org.freedesktop.DBus.NameHasOwner "$1" 2>/dev/null | grep -q true
}
waitForName() {
  wait_for 5 ownedOrGone "$1" && owned "$1"
}

case "$cmd" in
  start)
    kind=${3:?standin or dunst}
    command -v dbus-daemon >/dev/null || { echo "dbus-daemon is not installed" >&2; exit 1; }
    stop
    rm -rf "$D"
    mkdir -p "$D/home"
    cat >"$D/bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=$D/bus</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONF
    setsid dbus-daemon --config-file="$D/bus.conf" --nofork --print-pid=3 3>"$D/dbus.pid" </dev/null >"$D/dbus.log" 2>&1 &
    bus_up() { [ -S "$D/bus" ] && [ -s "$D/dbus.pid" ]; }
    wait_for 5 bus_up || { echo "the session bus did not start: $(cat "$D/dbus.log")" >&2; stop; exit 1; }
    export DBUS_SESSION_BUS_ADDRESS=unix:path=$D/bus HOME=$D/home
    unset XDG_CURRENT_DESKTOP
    case "$kind" in
      standin)
        /usr/bin/python3 -c 'import gi; from gi.repository import Gio' 2>/dev/null || { echo "python3-gi is not installed" >&2; stop; exit 1; }
        setsid /usr/bin/python3 "$HERE/notify-standin.py" "unix:path=$D/bus" </dev/null >"$D/server.log" 2>&1 &
        echo $! >"$D/server.pid"
        waitForName org.vuro.test.Notifications || { cat "$D/server.log" >&2; stop; exit 1; }
        ;;
      dunst)
        command -v dunst >/dev/null || { echo "dunst is not installed" >&2; stop; exit 1; }
        command -v Xvfb >/dev/null || { echo "Xvfb is not installed" >&2; stop; exit 1; }
        setsid Xvfb -displayfd 3 -nolisten tcp -screen 0 1024x768x24 3>"$D/display" </dev/null >"$D/xvfb.log" 2>&1 &
        echo $! >"$D/xvfb.pid"
        wait_for 5 test -s "$D/display" || { echo "Xvfb did not start" >&2; cat "$D/xvfb.log" >&2; stop; exit 1; }
        DISPLAY=:$(cat "$D/display") setsid dunst </dev/null >"$D/server.log" 2>&1 &
        echo $! >"$D/server.pid"
        ;;
      *) echo "unknown server $kind" >&2; stop; exit 2 ;;
    esac
    waitForName org.freedesktop.Notifications || { echo "the notification server did not start" >&2; cat "$D/server.log" >&2; stop; exit 1; }
    echo "$kind ready at unix:path=$D/bus"
    ;;
  stop)
    stop
    ;;
  *)
    echo "usage: $0 start DIR standin|dunst, or stop DIR" >&2
    exit 2
    ;;
esac
