#!/usr/bin/env bash
# The main job from a fresh home with no service and no sign-in: a real recording in, its
# words out, recognized on this computer.   main-job.sh VURO_EXECUTABLE
set -euo pipefail
vuro=${1:?the vuro executable}
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
sox -t raw -r 16000 -e signed -b 16 -c 1 /usr/share/pocketsphinx/test/data/goforward.raw "$home/go forward.wav"
# A 44.1 kHz stereo copy too: any common file works.
sox "$home/go forward.wav" -r 44100 -c 2 "$home/stereo.wav"
for file in "$home/go forward.wav" "$home/stereo.wav"; do
  out=$(cd "$home" && HOME=$home "$vuro" --file "$(basename "$file")" --raw 2>"$home/stderr")
  # The words written as a sentence.
  if ! [[ $out =~ ^speech\ [0-9]+\ ms:\ Go\ forward\ ten\ meters\.$ ]]; then
    echo "unexpected output for $file: '$out' (stderr: $(cat "$home/stderr"))" >&2
    exit 1
  fi
  [ -s "$home/stderr" ] && { echo "unexpected stderr: $(cat "$home/stderr")" >&2; exit 1; }
done
# No log line and nothing but the default settings written; the log folder is ready for the app.
[ ! -e "$home/Library/Logs/Vuro.log" ] || { echo "the command line wrote a log" >&2; exit 1; }
[ -d "$home/Library/Logs" ] || { echo "no log folder" >&2; exit 1; }
[ -f "$home/Library/Application Support/Vuro/config.json" ] || { echo "no default settings" >&2; exit 1; }
echo "main job ok"
