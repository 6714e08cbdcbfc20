#!/usr/bin/env bash
# The desktop application in a headless X server: it launches and logs, a second launch hands
# over to it and exits at once, and SIGTERM ends it through its quit.   desktop-launch.sh VURO
set -euo pipefail
. "$(dirname "$0")/../support/sh/wait.sh"
vuro=${1:?the vuro executable}
home=$(mktemp -d)
chmod 700 "$home"
exec 3< <(Xvfb -displayfd 1 -nolisten tcp 2>/dev/null)
read -r -t 10 display <&3 || { echo "Xvfb did not start" >&2; exit 1; }
xvfb=$!
first=
cleanup() {
  [ -n "$first" ] && kill "$first" 2>/dev/null || true
  kill "$xvfb" 2>/dev/null || true
  rm -rf "$home"
}
trap cleanup EXIT
export HOME=$home DISPLAY=:$display XDG_RUNTIME_DIR=$home ASAN_OPTIONS=detect_leaks=0
log="$home/Library/Logs/Vuro.log"
"$vuro" >"$home/first.out" 2>&1 &
first=$!
logged() { [ "$(log_count "$log" "$1")" -ge 1 ]; }
wait_for 10 logged 'launch speech=' || true
grep -q 'launch speech=cloud signed_in=false' "$log" || { echo "no launch line: $(cat "$log" "$home/first.out" 2>&1)" >&2; exit 1; }
# The notes load after the launch line, from the workers: their line is the first launch's too.
wait_for 10 logged 'notes loaded' || { echo "no notes line: $(cat "$log")" >&2; exit 1; }
lines=$(wc -l <"$log")
timeout 10 "$vuro" >"$home/second.out" 2>&1 || { echo "the second launch failed: $(cat "$home/second.out")" >&2; exit 1; }
[ "$(wc -l <"$log")" = "$lines" ] || { echo "the second launch logged: $(cat "$log")" >&2; exit 1; }
kill -TERM "$first"
status=0
wait "$first" || status=$?
first=
[ "$status" = 0 ] || { echo "quit with status $status: $(cat "$home/first.out")" >&2; exit 1; }
grep -q ' quit$' "$log" || { echo "no quit line" >&2; exit 1; }
echo "desktop launch ok"
