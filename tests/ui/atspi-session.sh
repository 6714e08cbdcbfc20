# shellcheck shell=bash
# Sourced by the AT-SPI tests' launchers: a scratch folder $R, the pids to stop ($pids, the
# last started stopped first) and, step by step, a private X server, session bus and
# accessibility bus with Qt's environment for them. Everything goes on exit; a launcher with
# more to stop defines session_stop_more, which runs after the pids and before the bus goes.
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$here/../support/sh/wait.sh"
# The scripts import atspi_support.py from the source tree: leave no bytecode there.
export PYTHONDONTWRITEBYTECODE=1
R=$(mktemp -d)
pids=()
session_cleanup() {
  local i
  # The accessibility registry is started by the bus itself: ask the bus for its pid.
  [ -f "$R/dbus.pid" ] && registry_pid=$(dbus-send --session --print-reply=literal \
    --dest=org.freedesktop.DBus / org.freedesktop.DBus.GetConnectionUnixProcessID \
    string:org.a11y.atspi.Registry 2>/dev/null | awk '{print $2}') || registry_pid=
  [ -n "${registry_pid:-}" ] && kill "$registry_pid" 2>/dev/null || true
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
  declare -F session_stop_more >/dev/null && session_stop_more
  [ -f "$R/dbus.pid" ] && kill "$(cat "$R/dbus.pid")" 2>/dev/null || true
  rm -rf "$R"
}
trap session_cleanup EXIT

# session_need TOOL...: fails, naming it, when a tool is missing.
session_need() {
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 1; }
  done
}

# session_x [SCREEN]: a private X server (1280x800x24 unless told) and its runtime folder.
session_x() {
  export XDG_RUNTIME_DIR=$R/xdg
  mkdir -m 700 "$XDG_RUNTIME_DIR"
  Xvfb -displayfd 3 -screen 0 "${1:-1280x800x24}" -nolisten tcp 3>"$R/display" 2>"$R/xvfb.log" &
  pids+=($!)
  wait_for 5 test -s "$R/display" || { echo "Xvfb did not start" >&2; cat "$R/xvfb.log" >&2; exit 1; }
  export DISPLAY=:$(cat "$R/display")
}

# session_bus: a private session bus, stopped on exit.
session_bus() {
  dbus-daemon --session --fork --print-address=4 --print-pid=5 4>"$R/dbus.addr" 5>"$R/dbus.pid"
  export DBUS_SESSION_BUS_ADDRESS=$(cat "$R/dbus.addr")
}

# session_atspi: the accessibility bus on the session bus, and Qt's environment for it.
session_atspi() {
  /usr/libexec/at-spi-bus-launcher --launch-immediately --a11y=1 >/dev/null 2>&1 &
  pids+=($!)
  wait_for 5 dbus-send --session --print-reply=literal --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress \
    >/dev/null 2>&1 || true
  unset NO_AT_BRIDGE XDG_CURRENT_DESKTOP
  export QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_QUICK_CONTROLS_STYLE=Basic QT_FONT_DPI=96 QT_SCALE_FACTOR=1
  export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$here/lsan.supp"
}
