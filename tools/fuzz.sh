#!/usr/bin/env bash
# Runs every libFuzzer harness of a build made with -DVEZAZI_FUZZ=ON for the
# given number of seconds each, seeded with the heads of the real-sound
# corpus. A crash leaves its input in BUILD/fuzz-crashes: keep it in
# tests/fuzz/regressions/HARNESS, where the normal tests replay it.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:?usage: fuzz.sh BUILD SECONDS}
seconds=${2:-60}
seeds="$build/fuzz-seeds"
crashes="$build/fuzz-crashes"
mkdir -p "$seeds" "$crashes"
tests/corpus/make_corpus.sh "$build/corpus"
for f in "$build"/corpus/*.wav "$build"/corpus/*.aif* tests/fuzz/regressions/*/*; do
  [ -f "$f" ] && head -c 4096 "$f" > "$seeds/$(basename "$f")"
done
# Small KUV files, whole: the short and silent corpus files compressed (one
# of them with tags).
for f in "$build"/corpus/short_*.wav "$build"/corpus/silence_*.wav; do
  "$build"/src/kuv convert -f -p 12 -o "$seeds/$(basename "$f" .wav).kuv" "$f" >/dev/null 2>&1 || true
done
for harness in "$build"/tests/fuzz/fuzz_*; do
  echo "fuzzing $(basename "$harness") for ${seconds}s"
  work="$build/fuzz-work-$(basename "$harness")"
  mkdir -p "$work"
  "$harness" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="$crashes/" -print_final_stats=1 "$work" "$seeds" 2>&1 | tail -n 12
done
