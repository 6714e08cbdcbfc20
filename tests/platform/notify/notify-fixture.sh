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

# A child that has ended but is not yet reaped (its parent, the shell that started it, is
# gone) still answers kill -0: count it as gone.
alive() { kill -0 "$1" 2>/dev/null && ! ps -o stat= -p "$1" 2>/dev/null | grep -q Z; }

stopPid() {
  local file=$1 pid
  [ -f "$file" ] || return 0
  pid=$(cat "$file")
  if [ -n "$pid" ] && alive "$pid"; then
    kill "$pid" 2>/dev/null || true
    for _ in $(seq 40); do alive "$pid" || break; sleep 0.05; done
    kill -9 "$pid" 2>/dev/null || true
  fi
  rm -f "$file"
}

stop() {
  stopPid "$D/server.pid"
  stopPid "$D/xvfb.pid"
  stopPid "$D/dbus.pid"
}

waitForName() {
  for _ in $(seq 100); do
    if DBUS_SESSION_BUS_ADDRESS=unix:path=$D/bus gdbus call --session --dest org.freedesktop.DBus \
      --object-path /org/freedesktop/DBus --method org.freedesktop.DBus.NameHasOwner "$1" 2>/dev/null | grep -q true; then
      return 0
    fi
    kill -0 "$(cat "$D/server.pid")" 2>/dev/null || return 1
    sleep 0.05
  done
  return 1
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
    for _ in $(seq 100); do [ -S "$D/bus" ] && [ -s "$D/dbus.pid" ] && break; sleep 0.05; done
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
        for _ in $(seq 100); do [ -s "$D/display" ] && break; sleep 0.05; done
        [ -s "$D/display" ] || { echo "Xvfb did not start" >&2; cat "$D/xvfb.log" >&2; stop; exit 1; }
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
