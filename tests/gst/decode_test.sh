#!/usr/bin/env bash
# Every KUV of make_sounds.sh, decoded by GStreamer as any player would
# (decodebin finds the plugin by the file's header), gives exactly the
# samples of the kuv tool's WAV; gst-discoverer-1.0 reports its duration,
# its shape and the tags it reports for that WAV. Run through with_gst.sh.
#
#   decode_test.sh SOUNDS_DIR
set -euo pipefail
sounds=$1
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
shopt -s nullglob
kuvs=("$sounds"/*.kuv)
if [ "${#kuvs[@]}" -lt 10 ]; then
  echo "decode_test: only ${#kuvs[@]} sounds in $sounds" >&2
  exit 1
fi
failed=0
tag_lines=0
not_said() {
  echo "decode_test: $name: gst-discoverer-1.0 does not say \"$1\":" >&2
  cat "$T/discovered.txt" >&2
  failed=1
}
for kuv in "${kuvs[@]}"; do
  name=$(basename "$kuv" .kuv)
  # audioconvert dithers by default when it widens 8-bit sound.
  if ! gst_tool gst-launch-1.0 -q filesrc location="$kuv" ! decodebin ! \
      audioconvert dithering=none noise-shaping=none ! audio/x-raw,format=S16LE ! \
      filesink location="$T/$name.raw" >"$T/launch.log" 2>&1; then
    echo "decode_test: $name: gst-launch-1.0 failed:" >&2
    cat "$T/launch.log" >&2
    failed=1
    continue
  fi
  if ! cmp -s "$T/$name.raw" "$sounds/$name.s16"; then
    echo "decode_test: $name: the samples differ from the kuv tool's" \
      "($(stat -c %s "$T/$name.raw") bytes, expected $(stat -c %s "$sounds/$name.s16"))" >&2
    failed=1
  fi

  # What the discoverer says, against soxi's reading of the tool's WAV.
  rate=$(soxi -r "$sounds/$name.wav")
  channels=$(soxi -c "$sounds/$name.wav")
  bits=$(soxi -b "$sounds/$name.wav")
  frames=$(soxi -s "$sounds/$name.wav")
  # H:MM:SS.nnnnnnnnn, the nanoseconds cut, as gst-discoverer-1.0 prints them.
  ns=$((frames * 1000000000 / rate))
  duration=$(printf '%d:%02d:%02d.%09d' $((ns / 3600000000000)) $((ns / 60000000000 % 60)) \
    $((ns / 1000000000 % 60)) $((ns % 1000000000)))
  gst_tool gst-discoverer-1.0 -v "$kuv" >"$T/discovered.txt" 2>&1 || true
  for expected in "Duration: $duration" "Seekable: yes" "audio/x-kuv" "Sample rate: $rate" \
      "Channels: $channels" "Depth: $bits"; do
    grep -qF -- "$expected" "$T/discovered.txt" || not_said "$expected"
  done
  # The file's tags: the whole file's tags the discoverer gives for the WAV
  # (wavparse reads LIST/INFO), but those of the WAV format itself.
  gst_tool gst-discoverer-1.0 -v "$sounds/$name.wav" 2>/dev/null |
    sed -n '/^  Tags:/,/^  [^ ]/{/^      /p}' |
    grep -vE '^ *(container format|audio codec|bitrate|minimum bitrate|maximum bitrate):' \
      >"$T/wav_tags.txt" || true
  while IFS= read -r tag; do
    grep -qxF -- "$tag" "$T/discovered.txt" || not_said "$tag"
    tag_lines=$((tag_lines + 1))
  done <"$T/wav_tags.txt"
done
# The corpus has tagged sound: a check that found no tag checked nothing.
if [ "$tag_lines" -eq 0 ]; then
  echo "decode_test: the discoverer gave no tags for any of the tool's WAVs" >&2
  failed=1
fi
exit $failed
