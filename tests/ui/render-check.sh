# shellcheck shell=bash
# Sourced by the vuro_render tests: a scratch folder $dir gone on exit, and render_png, which
# runs vuro_render and fails on a failure or on anything it wrote to stderr.
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$(dirname "${BASH_SOURCE[0]}")/lsan.supp"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

# render_png RENDER ARGS...: runs it, its stderr in $dir/err.
render_png() {
  "$@" 2>"$dir/err" || {
    cat "$dir/err" >&2
    exit 1
  }
  # Qt's own note about the runtime folder is the environment's, not the page's.
  if grep -v 'XDG_RUNTIME_DIR' "$dir/err" | grep -q .; then
    echo "vuro_render wrote to stderr:" >&2
    cat "$dir/err" >&2
    exit 1
  fi
}

# png_size FILE: "width height" from its header.
png_size() {
  python3 -c 'import struct,sys; d=open(sys.argv[1],"rb").read(24); print(*struct.unpack(">II", d[16:24]))' "$1"
}
