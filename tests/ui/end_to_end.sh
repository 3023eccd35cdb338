#!/usr/bin/env bash
# The window end to end, under a virtual display, driven as a person would.
# First: a file at the end of a path of more than 300 characters, named on
# the command line, plays, and SDL's disk driver hears exactly its samples;
# the folder the browser shows is then removed and the window resized ten
# times: one box says so, and the window goes on and closes cleanly.
# Then: vezazi starts with a long file to play named on its command line;
# while it plays, File > Convert picks a WAV and the save dialog's proposal
# is confirmed; the WAV becomes a KUV; File > Exit closes the window and the
# program ends cleanly (exit 0, no sanitizer report) with the KUV complete
# and decoding to the same samples. Last: a playing window ends on SIGTERM.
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
shown() { xdotool search --onlyvisible --name "$1" 2>/dev/null | wc -l; }
# Waits until the program has ended; its exit status must be 0.
ended_cleanly() {
  local status=0
  timeout 30 tail --pid="$pid" -f /dev/null || fail "the program did not end after File > Exit"
  wait "$pid" || status=$?
  pid=
  [ "$status" -eq 0 ] || fail "the program ended with status $status"
  if grep -q "Sanitizer" vezazi.log; then fail "a sanitizer reported"; fi
}
# The samples of a sound file as the device takes them, without the silence
# SDL may add before and after.
trimmed() { perl -0777 -pe 's/\A\0+//; s/\0+\z//' "$@"; }

deep=$work
for letter in a b c d e; do deep=$deep/$(printf "$letter%.0s" $(seq 60)); done
mkdir -p "$deep"
sox -q -n -r 44100 -c 2 -b 16 "$deep/far.wav" synth 2 pluck C4 pluck G4 gain -3
sox "$deep/far.wav" -t raw "$work/far.raw"
SDL_AUDIODRIVER=disk SDL_DISKAUDIODELAY=0 SDL_DISKAUDIOFILE=$work/heard.raw \
  "$vezazi" "$deep/far.wav" >vezazi.log 2>&1 &
pid=$!
main=$(window '^vezazi$') || fail "the window did not appear"
# The device may write its own silence before the first buffer (between
# SDL opening it and starting it): only the samples after it count.
wanted=$(trimmed "$work/far.raw" | wc -c)
for _ in $(seq 300); do
  [ "$(trimmed heard.raw 2>/dev/null | wc -c)" -ge "$wanted" ] && break
  sleep 0.1
done
[ "$(shown '^(vezazi|Oops)$')" -eq 1 ] || fail "playing a file at a long path raised a box"
cmp -s <(trimmed "$work/far.raw") <(trimmed heard.raw) ||
  fail "the file at a path of ${#deep} characters was not heard exactly"

# The browser shows the played file's folder; a file manager removes it.
rm -rf "$work/aaaaa"*
for size in 420x460 440x480 460x500 480x520 500x540 520x560 540x580 560x600 580x620 600x640; do
  xdotool windowsize "$main" ${size%x*} ${size#*x}
  sleep 0.1
done
for _ in $(seq 100); do
  [ "$(shown '^vezazi$')" -ge 2 ] && break
  sleep 0.1
done
sleep 1  # any repeat of the report would show by now
[ "$(shown '^vezazi$')" -eq 2 ] || fail "the vanished folder gave $(($(shown '^vezazi$') - 1)) boxes, not one"
kill -0 "$pid" 2>/dev/null || fail "the program ended when its folder vanished"
box=$(xdotool search --onlyvisible --name '^vezazi$' | grep -v "^$main\$" | head -1)
focus "$box"
xdotool key Return
focus "$main"
xdotool key alt+f e
ended_cleanly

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
ended_cleanly

"$kuv" convert -o back.wav out/song.kuv >/dev/null || fail "out/song.kuv does not convert back"
[ "$(sox song.wav -t raw - | md5sum)" = "$(sox back.wav -t raw - | md5sum)" ] ||
  fail "out/song.kuv does not hold the samples of song.wav"
# A playing window ends when asked to by SIGTERM, as the session does at
# logout: SDL, once its audio is started, must not have taken the signal.
SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=$work/playing.raw "$vezazi" long.wav >vezazi.log 2>&1 &
pid=$!
window '^vezazi$' >/dev/null || fail "the window did not appear"
for _ in $(seq 300); do
  [ -s playing.raw ] && break
  sleep 0.1
done
[ -s playing.raw ] || fail "long.wav did not start playing"
kill -TERM "$pid"
timeout 10 tail --pid="$pid" -f /dev/null || fail "the playing window did not end on SIGTERM"
pid=

echo "end to end: a long path heard exactly, a vanished folder survived," \
  "converted while playing, closed cleanly, KUV complete, ended by SIGTERM while playing"
