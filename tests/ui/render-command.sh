#!/usr/bin/env bash
# vuro_render writes a PNG of the Home page at the page's size, with no QML warning.
set -euo pipefail
render=$1
. "$(dirname "$0")/render-check.sh"
render_png "$render" --sample --now 1797700000 --zone Europe/Sofia --out "$dir/home.png"
size=$(png_size "$dir/home.png")
[ "$size" = "730 680" ] || { echo "PNG is $size, not 730 680" >&2; exit 1; }
# A missing output path is refused with status 2.
if "$render" --sample 2>/dev/null; then echo "no --out accepted" >&2; exit 1; fi
echo ok
