#!/usr/bin/env bash
# Starts or stops the private PulseAudio daemon of the dictation tests.
#   pulse-fixture.sh start DIR   a daemon whose socket is DIR/native, with a null sink "feed"
#                                and two microphones on its monitor: "bt_mic" (Bluetooth
#                                headset, the default input) and "builtin_mic" (built-in)
#   pulse-fixture.sh stop DIR
set -euo pipefail
cmd=${1:?start or stop}
D=${2:?folder}

. "$(dirname "$0")/../support/sh/session.sh"

stop() {
  [ -f "$D/pid" ] || return 0
  end_started "$(cat "$D/pid")" 5
  rm -f "$D/pid"
}

# Clients keep their cookie here too, never in the user's home folder.
export PULSE_COOKIE=$D/cookie

case "$cmd" in
  start)
    command -v pulseaudio >/dev/null || { echo "pulseaudio is not installed" >&2; exit 1; }
    stop
    mkdir -p "$D"
    chmod 700 "$D"
    rm -rf "$D/native" "$D/pulse" "$D/vuro"
    cat >"$D/ci.pa" <<PA
load-module module-native-protocol-unix auth-anonymous=1 socket=$D/native
load-module module-null-sink sink_name=feed rate=48000
load-module module-remap-source source_name=bt_mic master=feed.monitor source_properties="device.bus=bluetooth device.api=bluez5 device.form_factor=headset device.description=Headset"
load-module module-remap-source source_name=builtin_mic master=feed.monitor source_properties="device.bus=pci device.form_factor=internal device.description=Built-in"
set-default-sink feed
set-default-source bt_mic
PA
    # Its own runtime and home folders, and no terminal: CTest waits for open output pipes.
    XDG_RUNTIME_DIR=$D HOME=$D setsid pulseaudio -n -F "$D/ci.pa" --daemonize=no --exit-idle-time=-1 \
      --disallow-exit --use-pid-file=no --log-target=file:"$D/daemon.log" </dev/null >/dev/null 2>&1 &
    echo $! >"$D/pid"
    answers() { PULSE_SERVER=unix:$D/native pactl info >/dev/null 2>&1; }
    answersOrGone() { answers || ! running "$(cat "$D/pid")"; }
    if wait_for 10 answersOrGone && answers; then
      echo "sound server ready at unix:$D/native"
      exit 0
    fi
    echo "the sound server did not start; its log:" >&2
    cat "$D/daemon.log" >&2 || true
    stop
    exit 1
    ;;
  stop)
    stop
    ;;
  *)
    echo "usage: $0 start|stop DIR" >&2
    exit 2
    ;;
esac
