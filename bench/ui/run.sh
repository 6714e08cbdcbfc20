#!/usr/bin/env bash
# The main window over 1,000 and 10,000 hour-long notes and 1,000 dictations, in the headless
# desktop of the tests (Xvfb, private session bus, AT-SPI, private PulseAudio, stand-in tray
# host): first the pages alone (vuro_ui_bench), then the real program (window.py).
#   bench/ui/run.sh [BUILD [COUNTS...]]   BUILD: a Release build folder (default build/release)
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
BUILD=$(cd "${1:-$ROOT/build/release}" && pwd)
shift || true
COUNTS=(1000 10000)
[ $# -eq 0 ] || COUNTS=("$@")
D=$(mktemp -d)
cleanup() {
  "$ROOT/tests/platform/pulse-fixture.sh" stop "$D/pulse" || true
  "$ROOT/tests/platform/desktop/desktop-fixture.sh" stop "$D/session" || true
  rm -rf "$D"
}
trap cleanup EXIT
"$ROOT/tests/platform/desktop/desktop-fixture.sh" start "$D/session"
"$ROOT/tests/platform/pulse-fixture.sh" start "$D/pulse"
set -a
. "$D/session/env"
set +a
export PULSE_SERVER=unix:$D/pulse/native PULSE_COOKIE=$D/pulse/cookie QT_FONT_DPI=96 QT_SCALE_FACTOR=1
unset XDG_CURRENT_DESKTOP
for count in "${COUNTS[@]}"; do
  echo "== $count notes: the pages"
  QT_QPA_PLATFORM=xcb "$BUILD/bench/ui/vuro_ui_bench" "$count"
  # The program writes into its home (log, window frame): a fresh one over the same note files.
  src="${TMPDIR:-/tmp}/vuro-ui-bench-$count/Library/Application Support/Vuro"
  home=$D/home-$count
  mkdir -p "$home/Library/Application Support/Vuro" "$home/Library/Logs"
  chmod 700 "$home"
  cp -al "$src/Notes" "$home/Library/Application Support/Vuro/"
  cp "$src/history.jsonl" "$src/config.json" "$home/Library/Application Support/Vuro/"
  echo "== $count notes: the program"
  /usr/bin/python3 "$ROOT/bench/ui/window.py" "$BUILD/vuro" "$home" "$ROOT/tests/platform/desktop/tray-host.py" ||
    { tail -n 20 "$home/app.out" | grep -v '^qt.scenegraph' >&2; exit 1; }
done
