# Waits on state, never on time alone, for the test scripts (sourced).
#   wait_for SECONDS COMMAND...   runs COMMAND until it succeeds, every 50 ms; fails when
#                                 SECONDS (whole) ran out first
#   log_count FILE PATTERN        how many lines of FILE match PATTERN (0 while it is missing)
wait_for() {
  local end=$(($(date +%s%N) + $1 * 1000000000))
  shift
  until "$@"; do
    [ "$(date +%s%N)" -lt "$end" ] || return 1
    sleep 0.05
  done
}

log_count() {
  if [ -f "$1" ]; then grep -c -- "$2" "$1" || :; else echo 0; fi
}
