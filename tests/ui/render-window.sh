#!/usr/bin/env bash
# vuro_render --window writes a PNG of the whole main window at its first size, of every
# section at any size and of the setup window, with no warning.
set -euo pipefail
render=$1
. "$(dirname "$0")/render-check.sh"
render_png "$render" --window --now 1797700000 --zone Europe/Sofia --out "$dir/window.png"
size=$(png_size "$dir/window.png")
[ "$size" = "1000 700" ] || { echo "PNG is $size, not 1000 700" >&2; exit 1; }
# Every section at the smallest and a large size, and the setup window at its own width.
for section in home notes note vocabulary settings; do
  for wh in "840 680" "1400 900"; do
    set -- $wh
    render_png "$render" --window --section "$section" --width "$1" --height "$2" --now 1797700000 \
      --out "$dir/$section.png"
    size=$(png_size "$dir/$section.png")
    [ "$size" = "$1 $2" ] || { echo "$section PNG is $size, not $1 $2" >&2; exit 1; }
  done
done
render_png "$render" --window --section setup --out "$dir/setup.png"
size=$(png_size "$dir/setup.png")
[ "${size%% *}" = "540" ] || { echo "the setup window's PNG is $size, not 540 wide" >&2; exit 1; }
# An unknown section is refused.
if "$render" --window --section nowhere --out "$dir/x.png" 2>/dev/null; then
  echo "an unknown section was drawn" >&2
  exit 1
fi
# Its scratch home is gone afterwards.
if ls -d "${TMPDIR:-/tmp}"/vuro-render-home-* 2>/dev/null | grep -q .; then
  for d in "${TMPDIR:-/tmp}"/vuro-render-home-*; do
    pid=${d##*-}
    kill -0 "$pid" 2>/dev/null || { echo "left behind: $d" >&2; exit 1; }
  done
fi
echo ok
