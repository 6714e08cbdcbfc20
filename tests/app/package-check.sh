#!/usr/bin/env bash
# The Debian package as a user gets it: its contents unpacked into a temporary root, the
# installed executable's command-line mode on a real recording, the desktop application
# loading its module from the installed tree (bound to the executable's copy of our libraries),
# the launcher entry, the metainfo, and lintian.
#   package-check.sh DEB
set -euo pipefail
deb=${1:?the .deb file}
here=$(cd "$(dirname "$0")" && pwd)
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
fail() { echo "package check: $1" >&2; exit 1; }

# What dpkg-shlibdeps found, and what it cannot see.
depends=$(dpkg-deb -f "$deb" Depends)
for needed in libc6 libqt6core6 libqt6quick6 libpulse0 libpocketsphinx3 pocketsphinx-en-us qt6-qpa-plugins \
  qml6-module-qtquick-controls; do
  [[ ", $depends," == *", $needed"[\ ,]* ]] || fail "Depends lacks $needed: $depends"
done

dpkg -x "$deb" "$root"
for file in usr/bin/vuro usr/lib/vuro/vuro-desktop.so usr/share/applications/vuro.desktop \
  usr/share/icons/hicolor/scalable/apps/vuro.svg usr/share/icons/hicolor/symbolic/apps/vuro-symbolic.svg \
  usr/share/metainfo/app.vuro.Vuro.metainfo.xml usr/share/man/man1/vuro.1.gz \
  usr/lib/udev/rules.d/70-vuro-uinput.rules usr/share/doc/vuro/copyright; do
  [ -s "$root/$file" ] || fail "the package has no $file"
done
vuro=$root/usr/bin/vuro

# The installed module keeps no log or services of its own: it takes them from the executable,
# which exports every symbol of ours that the module needs.
module=$root/usr/lib/vuro/vuro-desktop.so
imports=$(nm -D --undefined-only "$module")
for symbol in _ZN4vuro3Log5write _ZN4vuro8ServicesC1; do
  grep -q " $symbol" <<<"$imports" || fail "the installed module has its own $symbol"
done
"$here/module-globals.sh" "$vuro" "$module" || fail "the installed module does not bind to the executable"

home=$(mktemp -d)
trap 'rm -rf "$root" "$home"' EXIT
export HOME=$home
status=0
"$vuro" --help >"$home/help.out" 2>&1 || status=$?
[ "$status" = 2 ] || fail "vuro --help ended with status $status"
head -n 1 "$home/help.out" | grep -q '^Usage:' || fail "vuro --help printed $(cat "$home/help.out")"

# Real speech through the installed executable and Debian's speech model.
sox -t raw -r 16000 -e signed -b 16 -c 1 /usr/share/pocketsphinx/test/data/goforward.raw "$home/speech.wav"
words=$("$vuro" --file "$home/speech.wav" --raw) || fail "vuro --file ended with status $?"
[[ ${words,,} == *"go forward ten meters"* ]] || fail "vuro --file heard: $words"

# The desktop application starts from the installed tree (its module found under the prefix).
"$here/desktop-launch.sh" "$vuro" >/dev/null || fail "the installed desktop application did not launch"

desktop-file-validate "$root/usr/share/applications/vuro.desktop" || fail "the launcher entry does not validate"
appstreamcli validate --no-net "$root/usr/share/metainfo/app.vuro.Vuro.metainfo.xml" >"$home/appstream.out" 2>&1 ||
  fail "the metainfo does not validate: $(cat "$home/appstream.out")"
lintian --fail-on error --allow-root --no-tag-display-limit "$deb" >"$home/lintian.out" 2>&1 ||
  fail "lintian: $(cat "$home/lintian.out")"
grep '^[EW]:' "$home/lintian.out" >&2 || true
echo "package check ok"
