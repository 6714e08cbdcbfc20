#!/usr/bin/env bash
# vuro_render --window writes a PNG of the whole main window at its first size, with no warning.
set -euo pipefail
render=$1
. "$(dirname "$0")/render-check.sh"
render_png "$render" --window --now 1797700000 --zone Europe/Sofia --out "$dir/window.png"
size=$(png_size "$dir/window.png")
[ "$size" = "1000 700" ] || { echo "PNG is $size, not 1000 700" >&2; exit 1; }
# Its scratch home is gone afterwards.
if ls -d "${TMPDIR:-/tmp}"/vuro-render-home-* 2>/dev/null | grep -q .; then
  for d in "${TMPDIR:-/tmp}"/vuro-render-home-*; do
    pid=${d##*-}
    kill -0 "$pid" 2>/dev/null || { echo "left behind: $d" >&2; exit 1; }
  done
fi
echo ok
