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

# vuro_build DIR [cmake options...]: configures once, then builds.
vuro_build() {
  local dir=$1; shift
  if [ ! -f "$dir/build.ninja" ]; then
    cmake -S "$VURO_ROOT" -B "$dir" -G Ninja "$@"
  fi
  cmake --build "$dir" -j "$(nproc)"
}

# vuro_build_fuzz DIR: the parsers and their fuzz targets, built with clang (fuzz/README.md).
vuro_build_fuzz() {
  local dir=$1
  if [ ! -f "$dir/build.ninja" ]; then
    CC=clang CXX=clang++ cmake -S "$VURO_ROOT" -B "$dir" -G Ninja -DVURO_FUZZ=ON -DVURO_WERROR=ON \
      -DCMAKE_BUILD_TYPE=RelWithDebInfo
  fi
  cmake --build "$dir" -j "$(nproc)"
}
