# The calendar service's private home (sourced): evolution-data-server keeps its sources, data
# and cache under DIR, never in the user's or the test's own home.
#   eds_home DIR               DIR/home with the XDG folders and DIR/xdg (0700)
#   eds_exports DIR            exports HOME, the XDG folders and GSETTINGS_BACKEND for a service
#                              started, or activated by a bus started, from this shell
#   eds_calendar DIR NAME [ICS]  the local calendar NAME ("Work" is work.source), read from
#                              the iCalendar file ICS when given
#   eds_owned NAME             true while NAME has an owner on the session bus
#   eds_start DIR              the source registry, then the calendar factory, on the session
#                              bus, each in a session of its own (its pid in eds_pids, a group
#                              with the helpers it starts) and logging into DIR; fails when
#                              one does not take its name on the bus in time
. "$(dirname "${BASH_SOURCE[0]}")/wait.sh"

eds_home() {
  mkdir -p "$1/home/.config/evolution/sources" "$1/home/.local/share" "$1/home/.cache"
  mkdir -p -m 700 "$1/xdg"
}

eds_exports() {
  export HOME=$1/home XDG_RUNTIME_DIR=$1/xdg
  export XDG_DATA_HOME=$HOME/.local/share XDG_CONFIG_HOME=$HOME/.config XDG_CACHE_HOME=$HOME/.cache
  export GSETTINGS_BACKEND=memory
}

eds_calendar() {
  local file
  file="$1/home/.config/evolution/sources/$(echo "$2" | tr '[:upper:]' '[:lower:]').source"
  cat >"$file" <<SRC
[Data Source]
DisplayName=$2
Enabled=true
Parent=local-stub

[Calendar]
BackendName=local
SRC
  [ -z "${3:-}" ] || printf '\n[Local Backend]\nCustomFile=file://%s\n' "$3" >>"$file"
}

eds_owned() {
  gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
    --method org.freedesktop.DBus.NameHasOwner "$1" 2>/dev/null | grep -q true
}

eds_pids=()
eds_start() {
  local part program
  for part in evolution-source-registry:Sources5 evolution-calendar-factory:Calendar8; do
    program=${part%%:*}
    # Started by hand, not activated: an activated service would take the bus's environment.
    (
      eds_exports "$1"
      exec setsid "/usr/libexec/$program"
    ) </dev/null >"$1/$program.log" 2>&1 &
    eds_pids+=($!)
    # The factory asks for the registry at start: it must be there by then.
    wait_for 30 eds_owned "org.gnome.evolution.dataserver.${part#*:}" ||
      { echo "$program did not start: $(cat "$1/$program.log")" >&2; return 1; }
  done
}
