#!/usr/bin/env bash
# The main job end to end in the headless desktop: the dictation key is held through XTest,
# real speech plays into the virtual microphone, and on release the words land in the test
# window's field while the user's earlier clipboard comes back; the tray menu reads as it should.
#   end-to-end.sh VURO DESKTOP_DIR PULSE_DIR FIELD_WINDOW [CASES [STANDIN_SERVICE]]
#   CASES: "main" (default): a dictation, the password field, broken settings in the menu and
#          the hand-over of a second launch; "keys": the hands-free double tap and the cancel
#          by another key, each in an application of its own; "command": signed in to the
#          stand-in service (its executable is the sixth argument), the command key rewrites
#          the selection
set -euo pipefail
. "$(dirname "$0")/../support/sh/wait.sh"
. "$(dirname "$0")/../support/sh/x11.sh"
vuro=${1:?vuro} desktop=${2:?desktop folder} pulse=${3:?pulse folder} window=${4:?field window}
cases=${5:-main}
standin=${6:-}
set -a
. "$desktop/env"
set +a
home=$(mktemp -d)
chmod 700 "$home"
app= field= tray= service=
cleanup() {
  [ -n "$app" ] && kill "$app" 2>/dev/null || true
  [ -n "$field" ] && kill "$field" 2>/dev/null || true
  [ -n "$tray" ] && kill "$tray" 2>/dev/null || true
  [ -n "$service" ] && kill "$service" 2>/dev/null || true
  rm -rf "$home"
}
trap cleanup EXIT
export HOME=$home PULSE_SERVER=unix:$pulse/native ASAN_OPTIONS=detect_leaks=0
data="$home/Library/Application Support/Vuro"
mkdir -p "$data"
echo '{"speech": "mac", "cleanup": false, "microphone": "auto"}' >"$data/config.json"
log="$home/Library/Logs/Vuro.log"
fail() { echo "$1" >&2; [ -f "$log" ] && cat "$log" >&2; exit 1; }

coproc FIELD { exec /usr/bin/python3 "$window"; }
field=$FIELD_PID
ask() { echo "$1" >&"${FIELD[1]}"; read -r -t 10 reply <&"${FIELD[0]}"; echo "$reply"; }
# A paste reaches the field a moment after the application logs it (the field asks for the
# clipboard and takes the keys in its own time): read the field until it holds the words.
got=
reads() {
  got=$(ask "$1")
  [[ $got == *"$2"* ]]
}
holds() {
  wait_for 5 reads "get $1" "$2" && return 0
  echo "$got"
  return 1
}
read -r -t 10 ready xid <&"${FIELD[0]}" || fail "the test window did not open"
[ "$ready" = ready ] || fail "the test window said $ready"
ask 'copy "earlier"' >/dev/null
ask 'focus field' >/dev/null
xdotool windowfocus --sync "$xid"
activate "$xid"

# The tray host comes first: the application looks for it once, at start.
mkfifo "$home/tray.in" "$home/tray.out"
/usr/bin/python3 "$(dirname "$0")/../platform/desktop/tray-host.py" <"$home/tray.in" >"$home/tray.out" &
tray=$!
exec 7>"$home/tray.in" 8<"$home/tray.out"
read -r -t 10 ready <&8 || fail "the tray host did not start"
[ "$ready" = ready ] || fail "the tray host said $ready"
# The tray menu's items as the user would see them on opening it.
menu() { echo menu >&7; read -r -t 10 items <&8; echo "$items"; }
expectMenu() {
  local items
  items=$(menu)
  [ "$items" = "$2" ] || fail "$1 the tray menu reads $items"
}

# The command case signs in to the stand-in service, which answers the account's refresh at
# launch and the voice command.
if [ "$cases" = command ]; then
  [ -x "$standin" ] || fail "no stand-in service: $standin"
  mkdir "$home/service"
  mkfifo "$home/service.in" "$home/service.out"
  "$standin" "$home/service" 'account={"email":"me@example.com","plan":"pro"}' \
    'command={"text":"go back five meters","unchanged":false,"instruction":"say back five"}' \
    <"$home/service.in" >"$home/service.out" &
  service=$!
  exec 5>"$home/service.in" 6<"$home/service.out"
  read -r -t 10 ready url <&6 || fail "the stand-in service did not start"
  [ "$ready" = ready ] || fail "the stand-in service said $ready"
  echo '{"speech": "mac", "cleanup": false, "microphone": "auto", "serverURL": "'"$url"'"}' >"$data/config.json"
  echo '{"token":"T1","email":"me@example.com"}' >"$data/account.json"
  chmod 600 "$data/account.json"
fi
# The n-th request to a path of the stand-in service, once it has come: its body is saved.
waitRequest() { echo "wait $1 $2" >&5; read -r -t 15 got <&6; [ "$got" = ok ]; }

"$vuro" >"$home/app.out" 2>&1 &
app=$!
logged() { [ "$(log_count "$log" "$1")" -ge "${2:-1}" ]; }
wait_for 15 logged 'speech model ready' || fail "the application did not get ready: $(cat "$home/app.out")"
registered() { [ "$(menu)" != none ]; }
wait_for 5 registered || fail "the application's tray item did not register"
idleMenu="Open Vuro|New Note|-|Settings…|Quit Vuro"
resultMenu="Open Vuro|New Note|Copy Last Dictation|-|Settings…|Quit Vuro"
expectMenu "at launch" "$idleMenu"
# The host read the menu the moment the item registered, while the application was still
# starting: the application answered at once.
echo first >&7
read -r -t 10 items <&8
[ "$items" = "$idleMenu" ] || fail "on registering, the tray menu read $items"

# The speech, then the half second of quiet in which the speaker lets go of the key.
sox -t raw -r 16000 -e signed -b 16 -c 1 /usr/share/pocketsphinx/test/data/goforward.raw "$home/speech.wav" pad 0 0.5
# The application's recording stream on the sound server: the microphone is open.
recording() { pactl list source-outputs | grep -q "application.process.id = \"$app\""; }
# Presses a key and waits for the microphone to open on it.
press() {
  key down "$1"
  wait_for 5 recording || fail "key $1 opened no recording"
}
# Holds right Alt while the speech plays, then waits for the n-th dictation's log line.
dictate() {
  press 108
  paplay --device=feed "$home/speech.wav"
  key up 108
  waitDictation "$1"
}
waitDictation() { wait_for 20 logged 'dictation how=mac' "$1" || fail "no dictation $1"; }
# The user's clipboard comes back once the paste has taken it.
restored() { [ "$(ask clipboard)" = '"earlier"' ]; }
history="$data/history.jsonl"
case $cases in
main)
dictate 1
text=$(holds field "Go forward ten meters.") || fail "the field holds $text"
wait_for 5 restored || fail "the clipboard holds $(ask clipboard)"
[ "$(wc -l <"$history")" = 1 ] || fail "the history holds $(cat "$history")"
expectMenu "after a dictation" "$resultMenu"

# A password field gets its words typed, but nothing of it is kept.
ask 'focus secret' >/dev/null
dictate 2
secret=$(holds secret "Go forward ten meters.") || fail "the password field holds $secret"
[ "$(wc -l <"$history")" = 1 ] || fail "the password dictation went into the history"

# Settings that cannot be read show as the menu's first, disabled item until they can.
cp "$data/config.json" "$home/config.json"
echo '{"speech": ' >"$data/config.json"
items=$(menu)
[[ $items == '!config.json cannot be read: '*"|-|$resultMenu" ]] || fail "with broken settings the tray menu reads $items"
cp "$home/config.json" "$data/config.json"
expectMenu "with the settings mended" "$resultMenu"

# A second launch hands over to this one and exits.
timeout 10 "$vuro" >"$home/second.out" 2>&1 || fail "the second launch failed: $(cat "$home/second.out")"
;;
keys)
# A double tap locks the session: the release after the second press leaves it running, and
# a third press ends it once it is let go, so the paste never reaches the field as Ctrl+Alt+V.
keys down 108 wait 0.1 up 108 wait 0.1 down 108 wait 0.1 up 108
wait_for 5 recording || fail "the double tap opened no recording"
paplay --device=feed "$home/speech.wav"
recording || fail "the hands-free session stopped listening on a release"
[ "$(log_count "$log" 'dictation how=mac')" = 0 ] || fail "the hands-free session ended on a release"
expectMenu "while listening" "$idleMenu"
keys down 108 wait 0.1 up 108
waitDictation 1
text=$(holds field "Go forward ten meters.") || fail "after the hands-free dictation the field holds $text"
[ "$(wc -l <"$history")" = 1 ] || fail "the hands-free dictation is not in the history"
tail -n 1 "$history" | grep -qF "Go forward ten meters." || fail "the history holds $(tail -n 1 "$history")"

# Another modifier pressed while the key is held cancels the dictation: nothing lands, nothing
# is kept, and the next dictation is recognized and kept as before (its paste is the main
# case's to check).
ask 'set field ""' >/dev/null
press 108
paplay --device=feed "$home/speech.wav"
keys down 50 wait 0.1 up 50 wait 0.2 up 108
notRecording() { ! recording; }
wait_for 5 notRecording || fail "the cancel left the microphone open"
# The next press opens the microphone only once the session before it has ended: a cancelled
# dictation that was finished instead has logged and pasted by then.
press 108
[ "$(log_count "$log" 'dictation how=mac')" = 1 ] || fail "the cancelled dictation was finished"
[ "$(log_count "$log" 'recorded ')" = 1 ] || fail "the cancelled dictation was recognized"
text=$(ask 'get field')
[ "$text" = '""' ] || fail "after the cancelled dictation the field holds $text"
[ "$(wc -l <"$history")" = 1 ] || fail "the cancelled dictation went into the history"
paplay --device=feed "$home/speech.wav"
key up 108
waitDictation 2
[ "$(wc -l <"$history")" = 2 ] || fail "the dictation after the cancel is not in the history"
tail -n 1 "$history" | grep -qF "Go forward ten meters." || fail "the history holds $(tail -n 1 "$history")"
;;
command)
# Right Super held over a selection while the instruction is spoken: the service's answer
# replaces the selection, the text around it stays, and the user's clipboard comes back.
waitRequest account 1 || fail "the account was not refreshed at launch"
ask 'set field "then go forward ten meters now"' >/dev/null
ask 'select field 5 26' >/dev/null
press 134
paplay --device=feed "$home/speech.wav"
key up 134
waitRequest command 1 || fail "no voice command reached the service"
grep -aq 'go forward ten meters' "$home/service/command.1" || fail "the command did not carry the selection"
wait_for 10 logged ' command chars=' || fail "the command was not logged"
grep -q 'command chars=21>19 .* result=replaced' "$log" || fail "the command was not replaced: $(grep ' command ' "$log" | tail -n 1)"
text=$(holds field '"then go back five meters now"') || fail "after the command the field holds $text"
wait_for 5 restored || fail "after the command the clipboard holds $(ask clipboard)"
[ "$(wc -l <"$history")" = 1 ] || fail "the history holds $(cat "$history" 2>/dev/null)"
grep -q '"kind":"command"' "$history" || fail "the history holds $(cat "$history")"
;;
*) fail "no cases $cases" ;;
esac

kill -TERM "$app"
wait "$app" || fail "the application did not quit cleanly"
app=
echo "end to end ok"
