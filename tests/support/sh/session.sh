# What the headless sessions' fixtures share (sourced): the processes they start and end, the
# private session bus and the AT-SPI bus on it.
#   need COMMAND PACKAGE      fails unless COMMAND is installed (on PATH, or a path)
#   running PID               true while PID runs (one that ended and waits to be reaped does not)
#   end_started PID [SECONDS] ends a process we started, by its id: TERM, then KILL when it
#                             is still there after SECONDS (2)
#   stop_started DIR NAME...  ends the process of each DIR/NAME.pid in the order given
#   start_session_bus DIR     a private session bus, exported as DBUS_SESSION_BUS_ADDRESS
#   start_atspi_bus DIR       the AT-SPI bus, enabled, on the session bus, and its registry;
#                             fails with the launcher's log
. "$(dirname "${BASH_SOURCE[0]}")/wait.sh"

need() {
  command -v "$1" >/dev/null || [ -x "$1" ] || { echo "$1 is not installed (package $2)" >&2; exit 1; }
}

running() {
  local state
  state=$(ps -o stat= -p "$1" 2>/dev/null) || return 1
  case "$state" in Z*) return 1 ;; esac
}
stopped() { ! running "$1"; }

end_started() {
  local pid=$1
  [ -n "$pid" ] || return 0
  kill "$pid" 2>/dev/null || return 0
  wait_for "${2:-2}" stopped "$pid" || kill -9 "$pid" 2>/dev/null || true
}

stop_started() {
  local dir=$1 name
  shift
  for name in "$@"; do
    if [ -f "$dir/$name.pid" ]; then
      end_started "$(cat "$dir/$name.pid")"
      rm -f "$dir/$name.pid"
    fi
  done
}

start_session_bus() {
  dbus-daemon --session --fork --print-address=4 --print-pid=5 4>"$1/dbus.addr" 5>"$1/dbus.pid" </dev/null >/dev/null 2>&1
  DBUS_SESSION_BUS_ADDRESS=$(cat "$1/dbus.addr")
  export DBUS_SESSION_BUS_ADDRESS
}

# Sets the caller's `address`: the launcher answers once its bus is up.
atspi_address() {
  address=$(dbus-send --session --print-reply=literal --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress \
    2>/dev/null | tr -d ' ' || true)
  [ -n "$address" ]
}

start_atspi_bus() {
  local dir=$1 address=
  # No terminal and no inherited output: CTest waits for open output pipes.
  setsid /usr/libexec/at-spi-bus-launcher --launch-immediately --a11y=1 </dev/null >"$dir/launcher.log" 2>&1 &
  echo $! >"$dir/launcher.pid"
  wait_for 5 atspi_address || { echo "the AT-SPI bus did not start:" >&2; cat "$dir/launcher.log" >&2; return 1; }
  # The bus the launcher started, and the registry it starts on first use: ours to stop.
  pgrep -P "$(cat "$dir/launcher.pid")" dbus-daemon >"$dir/a11ybus.pid" || true
  dbus-send --bus="$address" --print-reply --dest=org.a11y.atspi.Registry /org/a11y/atspi/accessible/root \
    org.freedesktop.DBus.Properties.Get string:org.a11y.atspi.Accessible string:ChildCount >/dev/null 2>&1 || true
  dbus-send --bus="$address" --print-reply=literal --dest=org.freedesktop.DBus / \
    org.freedesktop.DBus.GetConnectionUnixProcessID string:org.a11y.atspi.Registry 2>/dev/null |
    awk '{print $2}' >"$dir/registryd.pid" || true
}
