#!/usr/bin/env bash
# A folder converted with kuv convert -j 1, -j N (N = the number of cores)
# and -j 16: wall time (best of REPEATS), CPU time and the peak resident
# memory of the whole process, encoding every WAV and decoding the results.
#
#   bench/jobs.sh FOLDER [REPEATS]
# Builds kuv in build/ if it is not there; needs GNU time.
set -euo pipefail
cd "$(dirname "$0")/.."
folder=$(cd "${1:?usage: bench/jobs.sh FOLDER [REPEATS]}" && pwd)
repeats=${2:-3}
tools/ensure_packages.sh time >/dev/null
[ -x build/src/kuv ] || tools/build.sh build >/dev/null
kuv=$PWD/build/src/kuv
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mapfile -t inputs < <(find "$folder" -maxdepth 1 -name '*.wav' | sort)
((${#inputs[@]})) || { echo "no WAV files in $folder" >&2; exit 1; }

# best JOBS ARGS...: "wall cpu peakKB" of the fastest of $repeats runs.
best() {
  local best="" line
  for ((r = 0; r < repeats; r++)); do
    rm -rf "$work/out" && mkdir -p "$work/out"
    /usr/bin/time -f '%e %U %S %M' -o "$work/time" "$kuv" convert "$@" >/dev/null 2>&1
    line=$(awk '{printf "%s %.2f %s", $1, $2 + $3, $4}' "$work/time")
    if [ -z "$best" ] || awk "BEGIN {exit !(${line%% *} < ${best%% *})}"; then best=$line; fi
  done
  echo "$best"
}

echo "${#inputs[@]} files; best of $repeats runs"
printf '%-6s %12s %10s %9s %12s %10s %9s\n' "" "encode wall" "CPU s" "peak MB" "decode wall" \
  "CPU s" "peak MB"
for jobs in 1 "$(nproc)" 16; do
  read -r ew ec em < <(best -j "$jobs" -d "$work/out" "${inputs[@]}")
  "$kuv" convert -j "$jobs" -d "$work/kuv" "${inputs[@]}" >/dev/null 2>&1 || true
  read -r dw dc dm < <(best -j "$jobs" -d "$work/out" "$work"/kuv/*.kuv)
  rm -rf "$work/kuv"
  awk -v j="-j $jobs" -v ew="$ew" -v ec="$ec" -v em="$em" -v dw="$dw" -v dc="$dc" -v dm="$dm" \
    'BEGIN {printf "%-6s %11ss %10s %9.1f %11ss %10s %9.1f\n", j, ew, ec, em / 1024, dw, dc, dm / 1024}'
done
