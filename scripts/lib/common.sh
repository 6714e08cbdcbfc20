# Shared by scripts/test and scripts/run: Debian packages and the CMake build.
set -euo pipefail
VURO_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)

as_root() {
  if [ "$(id -u)" -eq 0 ]; then
    "$@"
  elif command -v sudo >/dev/null; then
    sudo -n "$@"
  else
    echo "scripts: installing packages needs root or sudo; as root run: $*" >&2
    return 1
  fi
}

# Installs whatever of the listed packages is missing; does nothing when all are there.
vuro_install_packages() {
  local list="$VURO_ROOT/scripts/lib/packages.txt" missing=() p
  while read -r p; do
    [ -z "$p" ] && continue
    case "$p" in \#*) continue ;; esac
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done <"$list"
  # Node.js with npm drives the MCP client tests; any install that gives both will do.
  if ! command -v node >/dev/null || ! command -v npm >/dev/null; then
    command -v node >/dev/null || missing+=(nodejs)
    command -v npm >/dev/null || missing+=(npm)
  fi
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -ne 0 ] && ! command -v sudo >/dev/null; then
    echo "scripts: these Debian packages are missing and installing them needs root or sudo; as root run:" >&2
    echo "  apt-get update && apt-get install -y --no-install-recommends ${missing[*]}" >&2
    return 1
  fi
  echo "installing: ${missing[*]}" >&2
  as_root env DEBIAN_FRONTEND=noninteractive apt-get update -q
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
}

# vuro_configure DIR [cmake options...]: configures when DIR has no build yet or was configured
# with other options; a build whose options are unchanged keeps its cache.
vuro_configure() {
  local dir=$1; shift
  local stamp="$dir/.vuro-options" wanted
  wanted=$(printf '%s\n' "CC=${CC:-}" "CXX=${CXX:-}" "$@")
  if [ ! -f "$dir/build.ninja" ] || [ "$(cat "$stamp" 2>/dev/null)" != "$wanted" ]; then
    # A fresh cache: options dropped since must not linger, and a new compiler needs one.
    rm -f "$dir/CMakeCache.txt"
    cmake -S "$VURO_ROOT" -B "$dir" -G Ninja "$@"
    printf '%s\n' "$wanted" >"$stamp"
  fi
}

# vuro_build DIR [cmake options...]: configures when needed, then builds.
vuro_build() {
  local dir=$1; shift
  vuro_configure "$dir" "$@"
  cmake --build "$dir" -j "$(nproc)"
}

# vuro_build_fuzz DIR: the parsers and their fuzz targets, built with clang (fuzz/README.md).
vuro_build_fuzz() {
  local dir=$1
  CC=clang CXX=clang++ vuro_configure "$dir" -DVURO_FUZZ=ON -DVURO_WERROR=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo
  cmake --build "$dir" -j "$(nproc)"
}
