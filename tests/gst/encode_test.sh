#!/usr/bin/env bash
# kuvenc in a pipeline from a WAV: for every WAV of make_sounds.sh, the KUV
# written passes `kuv test`, decodes (by the kuv tool) to the WAV's samples,
# and holds the bytes the tool writes for that WAV, tags and speakers with
# it (the same defaults): wavparse gives the LIST/INFO tags as tag events
# and an extensible WAV's channel mask in the caps. Run through
# with_gst.sh.
#
#   encode_test.sh KUV_TOOL SOUNDS_DIR
set -euo pipefail
kuv=$1 sounds=$2
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
shopt -s nullglob
wavs=("$sounds"/*.wav)
if [ "${#wavs[@]}" -lt 10 ]; then
  echo "encode_test: only ${#wavs[@]} sounds in $sounds" >&2
  exit 1
fi
failed=0
for wav in "${wavs[@]}"; do
  name=$(basename "$wav" .wav)
  out="$T/$name.kuv"
  if ! gst_tool gst-launch-1.0 -q filesrc location="$wav" ! wavparse ! kuvenc ! \
      filesink location="$out" >"$T/launch.log" 2>&1; then
    echo "encode_test: $name: gst-launch-1.0 failed:" >&2
    cat "$T/launch.log" >&2
    failed=1
    continue
  fi
  if ! "$kuv" test "$out" >"$T/test.log" 2>&1; then
    echo "encode_test: $name: kuv test fails the file kuvenc wrote:" >&2
    cat "$T/test.log" >&2
    failed=1
    continue
  fi
  "$kuv" convert -f -o "$T/$name.wav" "$out" >/dev/null 2>&1
  sox -V1 "$T/$name.wav" -t raw -e signed-integer -b 16 -L "$T/$name.s16"
  if ! cmp -s "$T/$name.s16" "$sounds/$name.s16"; then
    echo "encode_test: $name: the KUV kuvenc wrote decodes to other samples" >&2
    failed=1
  fi
  "$kuv" convert -f -o "$T/$name.tool.kuv" "$wav" >/dev/null 2>&1
  if cmp -s "$out" "$T/$name.tool.kuv"; then continue; fi
  # wavparse places the channels of a plain WAV of more than two as
  # GStreamer's default layout, which kuvenc writes as the file's speakers:
  # that file is the tool's but for its channel mask.
  "$kuv" info --json "$out" | sed 's/"channel_mask": [0-9]*/"channel_mask": null/' >"$T/enc.json"
  "$kuv" info --json "$T/$name.tool.kuv" >"$T/tool.json"
  if [ "$(sed -n 's/.*"channels": \([0-9]*\).*/\1/p' "$T/tool.json")" -gt 2 ] &&
      grep -q '"channel_mask": null' "$T/tool.json" &&
      [ "$(sed 's/"file": "[^"]*", //; s/"bytes": [0-9]*, //' "$T/enc.json")" = \
        "$(sed 's/"file": "[^"]*", //; s/"bytes": [0-9]*, //' "$T/tool.json")" ]; then
    continue
  fi
  echo "encode_test: $name: kuvenc's bytes differ from the kuv tool's" >&2
  diff "$T/enc.json" "$T/tool.json" >&2 || true
  failed=1
done
exit $failed
