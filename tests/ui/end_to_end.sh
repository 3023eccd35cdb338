#!/usr/bin/env bash
# The window end to end, under a virtual display, driven as a person would:
# vezazi starts with a long file to play named on its command line; while it
# plays, File > Convert picks a WAV and the save dialog's proposal is
# confirmed; the WAV becomes a KUV; File > Exit closes the window and the
# program ends cleanly (exit 0, no sanitizer report) with the KUV complete
# and decoding to the same samples.
#
# Usage: end_to_end.sh VEZAZI KUV   (under xvfb-run, as CTest runs it)
set -euo pipefail
tools=$(cd "$(dirname "$0")/../../tools" && pwd)
vezazi=$1
kuv=$2
work=$(mktemp -d)
pid=
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "end to end: $*" >&2
  echo "--- the program said:" >&2
  cat "$work/vezazi.log" >&2 || true
  exit 1
}

mkdir -m 700 "$work/runtime"
export XDG_RUNTIME_DIR=$work/runtime SDL_AUDIODRIVER=dummy QT_QPA_PLATFORM=xcb
cd "$work"
sox -q -n -r 44100 -c 2 -b 16 long.wav synth 20 sine 440 sine 660
sox -q -n -r 44100 -c 2 -b 16 song.wav synth 3 pluck C4 pluck E4 gain -3

# shellcheck source=../../tools/find_window.sh
. "$tools/find_window.sh"
focus() { xdotool windowfocus --sync "$1"; }

"$vezazi" long.wav >vezazi.log 2>&1 &
pid=$!
main=$(window '^vezazi$') || fail "the window did not appear"

focus "$main"
xdotool key alt+f c
dialog=$(window '^Convert$') || fail "File > Convert showed no dialog"
focus "$dialog"
xdotool type --delay 10 "$work/song.wav"
xdotool key Return
save=$(window '^Save as:$') || fail "the conversion asked for no output name"
focus "$save"
xdotool key Return

# The KUV is complete once the tool decodes every block of it and finds all
# the frames of the WAV: while the conversion runs the file already exists,
# well-formed, with the frames written so far.
frames=$(soxi -s song.wav)
complete() {
  local said
  said=$("$kuv" test out/song.kuv 2>&1) || return 1
  [[ $said == *"ok, $frames frames"* ]]
}
for _ in $(seq 300); do
  [ -f out/song.kuv ] && complete && break
  kill -0 "$pid" 2>/dev/null || fail "the program ended during the conversion"
  sleep 0.1
done
complete || fail "out/song.kuv is not a complete KUV of $frames frames"
kill -0 "$pid" 2>/dev/null || fail "the program ended before it was closed"

focus "$main"
xdotool key alt+f e
status=0
timeout 30 tail --pid="$pid" -f /dev/null || fail "the program did not end after File > Exit"
wait "$pid" || status=$?
pid=
[ "$status" -eq 0 ] || fail "the program ended with status $status"
if grep -q "Sanitizer" vezazi.log; then fail "a sanitizer reported"; fi

"$kuv" convert -o back.wav out/song.kuv >/dev/null || fail "out/song.kuv does not convert back"
[ "$(sox song.wav -t raw - | md5sum)" = "$(sox back.wav -t raw - | md5sum)" ] ||
  fail "out/song.kuv does not hold the samples of song.wav"
echo "end to end: converted while playing, closed cleanly, KUV complete"
