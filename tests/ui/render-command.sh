#!/usr/bin/env bash
# vuro_render writes a PNG of the Home page at the page's size, with no QML warning.
set -euo pipefail
render=$1
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$(dirname "$0")/lsan.supp"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
"$render" --sample --now 1797700000 --zone Europe/Sofia --out "$dir/home.png" 2>"$dir/err" || {
  cat "$dir/err" >&2
  exit 1
}
if grep -v 'XDG_RUNTIME_DIR' "$dir/err" | grep -q .; then
  echo "vuro_render wrote to stderr:" >&2
  cat "$dir/err" >&2
  exit 1
fi
size=$(python3 -c 'import struct,sys; d=open(sys.argv[1],"rb").read(24); print(*struct.unpack(">II", d[16:24]))' "$dir/home.png")
[ "$size" = "730 680" ] || { echo "PNG is $size, not 730 680" >&2; exit 1; }
# A missing output path is refused with status 2.
if "$render" --sample 2>/dev/null; then echo "no --out accepted" >&2; exit 1; fi
echo ok
