#!/usr/bin/env bash
# Runs the calendar benchmark against a private evolution-data-server.
#   bench/calendar/run.sh [BUILD]   BUILD: a Release build folder (default build/bench)
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
BUILD=${1:-$ROOT/build/bench}
D=$(mktemp -d)
trap '"$ROOT/tests/platform/calendar/calendar-fixture.sh" stop "$D/service"; rm -rf "$D"' EXIT
"$ROOT/tests/platform/calendar/calendar-fixture.sh" start "$D/service"
DBUS_SESSION_BUS_ADDRESS=unix:path=$D/service/bus TZ=UTC XDG_CONFIG_HOME=$D/config XDG_CACHE_HOME=$D/cache \
  XDG_DATA_HOME=$D/data GSETTINGS_BACKEND=memory "$BUILD/bench/calendar/vuro_calendar_bench"
