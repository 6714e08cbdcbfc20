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

# A child that has ended but is not yet reaped (its parent, the shell that started it, is
# gone) still answers kill -0: count it as gone.
alive() { kill -0 "$1" 2>/dev/null && ! ps -o stat= -p "$1" 2>/dev/null | grep -q Z; }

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
    # They get half a second to finish cleanly; a test fixture leaves nothing behind.
    for p in "${pids[@]}"; do
      for _ in $(seq 10); do alive "$p" || break; sleep 0.05; done
      kill -9 "$p" 2>/dev/null || true
    done
  fi
  if [ -f "$D/dbus.pid" ]; then
    pid=$(cat "$D/dbus.pid")
    kill "$pid" 2>/dev/null || true
    for _ in $(seq 50); do alive "$pid" || break; sleep 0.05; done
    kill -9 "$pid" 2>/dev/null || true
    rm -f "$D/dbus.pid"
  fi
}

case "$cmd" in
  start)
    for p in dbus-daemon gdbus /usr/libexec/evolution-source-registry /usr/libexec/evolution-calendar-factory; do
      command -v "$p" >/dev/null || { echo "$p is not installed" >&2; exit 1; }
    done
    stop
    rm -rf "$D"
    mkdir -p "$D"
    # Activated services inherit the bus's environment: everything of theirs stays in DIR.
    export HOME=$D/home XDG_RUNTIME_DIR=$D/xdg
    export XDG_DATA_HOME=$HOME/.local/share XDG_CONFIG_HOME=$HOME/.config XDG_CACHE_HOME=$HOME/.cache
    export GSETTINGS_BACKEND=memory
    mkdir -p "$XDG_DATA_HOME" "$XDG_CONFIG_HOME/evolution/sources" "$XDG_CACHE_HOME"
    mkdir -m 700 "$XDG_RUNTIME_DIR"
    cat >"$XDG_CONFIG_HOME/evolution/sources/work.source" <<SRC
[Data Source]
DisplayName=Work
Enabled=true
Parent=local-stub

[Calendar]
BackendName=local
SRC
    # The user's own address, as a mail account gives it.
    cat >"$XDG_CONFIG_HOME/evolution/sources/me.source" <<SRC
[Data Source]
DisplayName=Me
Enabled=true

[Mail Identity]
Name=Me
Address=me@example.com
SRC
    unset DBUS_SESSION_BUS_ADDRESS
    setsid dbus-daemon --session --address="$BUS" --nofork --print-pid=3 3>"$D/dbus.pid" \
      </dev/null >"$D/dbus.log" 2>&1 &
    for _ in $(seq 100); do [ -S "$D/bus" ] && [ -s "$D/dbus.pid" ] && break; sleep 0.05; done
    export DBUS_SESSION_BUS_ADDRESS=$BUS
    for name in org.gnome.evolution.dataserver.Sources5 org.gnome.evolution.dataserver.Calendar8; do
      if ! gdbus call --session --timeout 30 --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
        --method org.freedesktop.DBus.StartServiceByName "$name" 0 >/dev/null; then
        echo "$name did not start" >&2
        stop
        exit 1
      fi
    done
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
