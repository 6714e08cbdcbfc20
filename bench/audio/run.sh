#!/usr/bin/env bash
# The main thread's share of a two-sided note recording, against the private PulseAudio of
# the tests (its virtual microphones hear the null sink "feed", whose monitor is this
# computer's audio), while speech plays into it the whole time.
#   bench/audio/run.sh [BUILD [SECONDS]]   BUILD: a Release build folder (default build/bench)
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
BUILD=${1:-$ROOT/build/bench}
SECONDS_=${2:-20}
bench=$(cd "$BUILD" && pwd)/bench/audio/vuro_main_thread_bench
D=$(mktemp -d)
player=
cleanup() {
  [ -n "$player" ] && kill "$player" 2>/dev/null || true
  "$ROOT/tests/platform/pulse-fixture.sh" stop "$D/pulse" || true
  rm -rf "$D"
}
trap cleanup EXIT
"$ROOT/tests/platform/pulse-fixture.sh" start "$D/pulse" >/dev/null
export HOME=$D/home PULSE_SERVER=unix:$D/pulse/native PULSE_COOKIE=$D/pulse/cookie
mkdir -p "$HOME"
speech=/usr/share/pocketsphinx/test/data/goforward.raw
( while :; do pacat --playback --device=feed --raw --format=s16le --rate=16000 --channels=1 "$speech" || exit; done ) &
player=$!
"$bench" "$SECONDS_"
