#!/usr/bin/env bash
# Side by side with the peers on a folder of WAV files: compression ratio,
# encode and decode speed (as multiples of real time and as ratios to
# flac -5) and peak memory, whole process, one file after another.
#
#   bench/compare.sh [FOLDER] [REPEATS]
# FOLDER defaults to the music of build/corpus; every *.wav in it is used.
# Each timing is the best of REPEATS runs (default 3). Needs flac, wavpack
# and GNU time; builds kuv in build/ if it is not there.
set -euo pipefail
cd "$(dirname "$0")/.."
folder=$(cd "${1:-build/corpus}" && pwd)
repeats=${2:-3}
tools/ensure_packages.sh flac wavpack time >/dev/null
[ -x build/src/kuv ] || tools/build.sh build >/dev/null
kuv=$PWD/build/src/kuv

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mapfile -t inputs < <(find "$folder" -maxdepth 1 -name '*.wav' ! -name 'refuse_*' ! -name 'short_*' \
                        ! -name 'empty_*' | sort)
((${#inputs[@]})) || { echo "no WAV files in $folder" >&2; exit 1; }
seconds=$(for f in "${inputs[@]}"; do soxi -D "$f"; done | awk '{s += $1} END {printf "%.3f", s}')
bytes=$(cat "${inputs[@]}" | wc -c)

# best_of SCRIPT: the shortest wall time of $repeats runs (s) and the peak
# resident memory of any process it started (KB), as "seconds kilobytes".
best_of() {
  local best="" peak=0 t kb start end
  for ((r = 0; r < repeats; r++)); do
    start=$(date +%s%N)
    /usr/bin/time -f '%M' -o "$work/time" bash "$1" >/dev/null 2>&1
    end=$(date +%s%N)
    t=$(awk -v a="$start" -v b="$end" 'BEGIN {printf "%.4f", (b - a) / 1e9}')
    read -r kb < "$work/time"
    if [ -z "$best" ] || awk "BEGIN {exit !($t < $best)}"; then best=$t; fi
    if ((kb > peak)); then peak=$kb; fi
  done
  echo "$best $peak"
}

# run NAME EXT ENCODE... -- DECODE...: encodes every input to $work/NAME/,
# decodes it back, and prints one row.
declare -A row
run() {
  local name=$1 ext=$2; shift 2
  local enc=() dec=()
  while [ "$1" != "--" ]; do enc+=("$1"); shift; done; shift
  dec=("$@")
  local dir="$work/${name// /_}"
  mkdir -p "$dir"
  local script_enc="$dir.enc" script_dec="$dir.dec"
  : > "$script_enc"; : > "$script_dec"
  for f in "${inputs[@]}"; do
    local base; base=$(basename "$f" .wav)
    local out="$dir/$base.$ext" back="$dir/$base.back.wav"
    echo "rm -f '$out'; ${enc[*]//\{in\}/\'$f\'}" | sed "s|{out}|'$out'|g" >> "$script_enc"
    echo "rm -f '$back'; ${dec[*]//\{in\}/\'$out\'}" | sed "s|{out}|'$back'|g" >> "$script_dec"
  done
  read -r te me < <(best_of "$script_enc")
  read -r td md < <(best_of "$script_dec")
  local packed; packed=$(cat "$dir"/*."$ext" | wc -c)
  row[$name]="$te $td $packed $me $md"
}

run "flac -5" flac flac -5 -s -f -o {out} {in} -- flac -d -s -f -o {out} {in}
run "flac -8" flac flac -8 -s -f -o {out} {in} -- flac -d -s -f -o {out} {in}
run "wavpack" wv wavpack -q -y {in} -o {out} -- wvunpack -q -y {in} -o {out}
run "wavpack -hh" wv wavpack -hh -q -y {in} -o {out} -- wvunpack -q -y {in} -o {out}
# kuv uses the machine's cores on one file (-j, by default the number of
# cores); the -j1 rows keep it to one thread, as the peers run.
for effort in fastest fast default small smallest; do
  run "kuv $effort" kuv "$kuv" convert -e $effort -f -o {out} {in} -- "$kuv" convert -f -o {out} {in}
done
for effort in fastest default; do
  run "kuv $effort -j1" kuv "$kuv" convert -j 1 -e $effort -f -o {out} {in} -- \
    "$kuv" convert -j 1 -f -o {out} {in}
done

read -r fe fd _ _ _ <<< "${row[flac -5]}"
echo "${#inputs[@]} files, $seconds s of sound, $bytes bytes; best of $repeats runs"
printf '%-16s %7s %11s %9s %11s %9s %8s\n' "" "ratio" "encode" "vs flac-5" "decode" \
  "vs flac-5" "peak MB"
for name in "flac -5" "flac -8" "wavpack" "wavpack -hh" "kuv fastest" "kuv fast" "kuv default" \
  "kuv small" "kuv smallest" "kuv fastest -j1" "kuv default -j1"; do
  read -r te td packed me md <<< "${row[$name]}"
  awk -v n="$name" -v te="$te" -v td="$td" -v p="$packed" -v b="$bytes" -v s="$seconds" \
      -v fe="$fe" -v fd="$fd" -v me="$me" -v md="$md" 'BEGIN {
    m = me > md ? me : md
    printf "%-16s %6.1f%% %10.0fx %8.2fx %10.0fx %8.2fx %8.1f\n", n, 100 * p / b,
      s / (te > 0 ? te : 0.001), fe / (te > 0 ? te : 0.001), s / (td > 0 ? td : 0.001),
      fd / (td > 0 ? td : 0.001), m / 1024 }'
done
