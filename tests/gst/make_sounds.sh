#!/usr/bin/env bash
# Makes the sounds the plugin's tests play: for every corpus sound the kuv
# tool reads, NAME.kuv, the tool's decoding of it NAME.wav, and that WAV's
# samples as 16-bit little-endian values NAME.s16 (8-bit ones shifted up
# by 8, as a decoder widening them exactly gives). sox reads the WAV.
#
#   make_sounds.sh KUV_TOOL CORPUS_DIR OUT_DIR
set -euo pipefail
kuv=$1 corpus=$2 out=$3
rm -rf "$out"
mkdir -p "$out"
shopt -s nullglob
made=0
for sound in "$corpus"/*.wav "$corpus"/*.aiff; do
  name=$(basename "$sound")
  name=${name%.*}-${name##*.}
  # What the tool refuses (too short, a form it does not read) has its own
  # tests; here only the sounds it reads.
  "$kuv" convert -f -o "$out/$name.kuv" "$sound" >/dev/null 2>&1 || continue
  "$kuv" convert -f -o "$out/$name.wav" "$out/$name.kuv" >/dev/null
  sox -V1 "$out/$name.wav" -t raw -e signed-integer -b 16 -L "$out/$name.s16"
  made=$((made + 1))
done
if [ "$made" -lt 10 ]; then
  echo "make_sounds: only $made corpus sounds in $corpus" >&2
  exit 1
fi
echo "make_sounds: $made sounds in $out"
