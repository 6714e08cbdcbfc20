#!/usr/bin/env bash
# vuro_render --window writes a PNG of the whole main window at its first size, with no warning.
set -euo pipefail
render=$1
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$(dirname "$0")/lsan.supp"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
"$render" --window --now 1797700000 --zone Europe/Sofia --out "$dir/window.png" 2>"$dir/err" || {
  cat "$dir/err" >&2
  exit 1
}
if grep -v 'XDG_RUNTIME_DIR' "$dir/err" | grep -q .; then
  echo "vuro_render wrote to stderr:" >&2
  cat "$dir/err" >&2
  exit 1
fi
size=$(python3 -c 'import struct,sys; d=open(sys.argv[1],"rb").read(24); print(*struct.unpack(">II", d[16:24]))' "$dir/window.png")
[ "$size" = "1000 700" ] || { echo "PNG is $size, not 1000 700" >&2; exit 1; }
# Its scratch home is gone afterwards.
if ls -d "${TMPDIR:-/tmp}"/vuro-render-home-* 2>/dev/null | grep -q .; then
  for d in "${TMPDIR:-/tmp}"/vuro-render-home-*; do
    pid=${d##*-}
    kill -0 "$pid" 2>/dev/null || { echo "left behind: $d" >&2; exit 1; }
  done
fi
echo ok
