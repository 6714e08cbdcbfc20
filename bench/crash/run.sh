#!/usr/bin/env bash
# Kills the program's writes with SIGKILL under umask 000 and checks what they leave (README.md).
#   bench/crash/run.sh [--build BUILD] [--kills N] [--kinds a,b,...] [--seed S] [--keep]
# BUILD: a build folder (default build/bench, else build/test); N kills per kind (default 300).
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
BUILD=
KEEP=
ARGS=()
while [ $# -gt 0 ]; do
  case $1 in
    --build) BUILD=$2; shift 2 ;;
    --keep) KEEP=1; shift ;;
    *) ARGS+=("$1"); shift ;;
  esac
done
if [ -z "$BUILD" ]; then
  BUILD=$ROOT/build/bench
  [ -d "$BUILD" ] || BUILD=$ROOT/build/test
fi
cmake --build "$BUILD" --target vuro_crash_probe >/dev/null
# On the disk the program writes to, not in memory: a real file system's rename and fsync.
D=$(mktemp -d "${TMPDIR:-/tmp}/vuro-crash.XXXXXX")
if [ -n "$KEEP" ]; then echo "keeping $D"; else trap 'rm -rf "$D"' EXIT; fi
umask 000
"$BUILD/bench/crash/vuro_crash_probe" --dir "$D" "${ARGS[@]}"
