#!/usr/bin/env bash
# Starts or stops a private evolution-data-server for the calendar tests.
#   calendar-fixture.sh start DIR   a session bus at unix:path=DIR/bus with the calendar
#                                   service started on it, home and XDG folders in DIR, and
#                                   two local calendars: "system-calendar" and "work",
#                                   and the user's mail identity me@example.com
#   calendar-fixture.sh stop DIR
set -euo pipefail
cmd=${1:?start or stop}
D=${2:?folder}
BUS=unix:path=$D/bus

here=$(dirname "$0")
. "$here/../../support/sh/session.sh"
. "$here/../../support/sh/eds.sh"

stop() {
  if [ -S "$D/bus" ] && [ -f "$D/dbus.pid" ]; then
    # Every client of the bus but the bus itself: the registry, the factories and their helpers.
    names=$(DBUS_SESSION_BUS_ADDRESS=$BUS gdbus call --session --dest org.freedesktop.DBus \
      --object-path /org/freedesktop/DBus --method org.freedesktop.DBus.ListNames 2>/dev/null |
      grep -o "':[0-9.]*'" | tr -d "'" || true)
    pids=()
    for n in $names; do
      p=$(DBUS_SESSION_BUS_ADDRESS=$BUS gdbus call --session --dest org.freedesktop.DBus \
        --object-path /org/freedesktop/DBus --method org.freedesktop.DBus.GetConnectionUnixProcessID "$n" 2>/dev/null |
        sed -n 's/.*uint32 \([0-9][0-9]*\).*/\1/p' || true)
      [ -n "$p" ] && pids+=("$p")
    done
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    # They get a second to finish cleanly; a test fixture leaves nothing behind.
    for p in "${pids[@]}"; do
      wait_for 1 stopped "$p" || kill -9 "$p" 2>/dev/null || true
    done
  fi
  stop_started "$D" dbus
}

case "$cmd" in
  start)
    need dbus-daemon dbus
    need gdbus libglib2.0-bin
    need /usr/libexec/evolution-source-registry evolution-data-server
    need /usr/libexec/evolution-calendar-factory evolution-data-server
    stop
    rm -rf "$D"
    mkdir -p "$D"
    eds_home "$D"
    eds_calendar "$D" Work
    # The user's own address, as a mail account gives it.
    cat >"$D/home/.config/evolution/sources/me.source" <<SRC
[Data Source]
DisplayName=Me
Enabled=true

[Mail Identity]
Name=Me
Address=me@example.com
SRC
    # Whatever the bus activates inherits its environment: everything of theirs stays in DIR.
    eds_exports "$D"
    unset DBUS_SESSION_BUS_ADDRESS
    setsid dbus-daemon --session --address="$BUS" --nofork --print-pid=3 3>"$D/dbus.pid" \
      </dev/null >"$D/dbus.log" 2>&1 &
    bus_up() { [ -S "$D/bus" ] && [ -s "$D/dbus.pid" ]; }
    wait_for 5 bus_up || { echo "the session bus did not start: $(cat "$D/dbus.log")" >&2; stop; exit 1; }
    export DBUS_SESSION_BUS_ADDRESS=$BUS
    eds_start "$D" || { stop; exit 1; }
    echo "calendar service ready at $BUS"
    ;;
  stop)
    stop
    ;;
  *)
    echo "usage: $0 start|stop DIR" >&2
    exit 2
    ;;
esac
