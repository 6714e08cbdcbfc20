#!/usr/bin/env bash
# The main window's pages over 1,000 and 10,000 hour-long notes, in the headless desktop of the
# tests (Xvfb, private session bus, AT-SPI).
#   bench/ui/run.sh [BUILD [COUNTS...]]   BUILD: a Release build folder (default build/release)
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
BUILD=$(cd "${1:-$ROOT/build/release}" && pwd)
shift || true
COUNTS=("${@:-1000}")
[ $# -gt 0 ] || COUNTS=(1000 10000)
D=$(mktemp -d)
cleanup() {
  "$ROOT/tests/desktop/desktop-fixture.sh" stop "$D/session" || true
  rm -rf "$D"
}
trap cleanup EXIT
"$ROOT/tests/desktop/desktop-fixture.sh" start "$D/session"
set -a
. "$D/session/env"
set +a
for count in "${COUNTS[@]}"; do
  echo "== $count notes"
  QT_QPA_PLATFORM=xcb "$BUILD/bench/ui/vuro_ui_bench" "$count"
done
