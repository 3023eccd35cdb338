#!/usr/bin/env bash
# Installs the build into a temporary prefix and builds a C program against
# it as another project would (kuv.h and pkg-config only), linked to the
# shared library and, separately, to the static one. Then, for every corpus
# sound: kuv makes a KUV and its WAV, the program decodes the KUV (by name,
# from memory, through callbacks, with seeks) and compares it with the WAV,
# and encodes the WAV into a KUV that `kuv test` must pass.
#
#   installed_c_test.sh BUILD_DIR C_COMPILER LINKER CORPUS_DIR [C_FLAGS...]
#
# LINKER is the C compiler, except in a sanitized build, whose C++ runtime
# checks in the library need the C++ driver's sanitizer runtime.
set -euo pipefail
build=$1 cc=$2 link=$3 corpus=$4
shift 4
here=$(cd "$(dirname "$0")" && pwd)
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT

cmake --install "$build" --prefix "$T/prefix" >/dev/null
prefix="$T/prefix"
export PKG_CONFIG_PATH="$prefix/lib/pkgconfig"
kuv="$prefix/bin/kuv"
[ -x "$kuv" ] || { echo "installed_c_test: no kuv in $prefix/bin" >&2; exit 1; }
for f in include/kuv.h lib/pkgconfig/kuv.pc lib/libkuv.a lib/libkuv.so; do
  [ -e "$prefix/$f" ] || { echo "installed_c_test: $f was not installed" >&2; exit 1; }
done

# shellcheck disable=SC2046
"$cc" -std=c99 -Wall -Wextra -Werror "$@" $(pkg-config --cflags kuv) \
  -c "$here/kuv_c_program.c" -o "$T/program.o"
# shellcheck disable=SC2046
"$link" "$@" "$T/program.o" -o "$T/shared" $(pkg-config --libs kuv) -Wl,-rpath,"$prefix/lib"
# The static library alone, with what pkg-config says it needs.
# shellcheck disable=SC2046
"$link" "$@" "$T/program.o" -o "$T/static" "$prefix/lib/libkuv.a" \
  $(pkg-config --static --libs kuv | sed 's/-lkuv\b//')
if ldd "$T/static" | grep -q libkuv; then
  echo "installed_c_test: the static program loads libkuv.so" >&2
  exit 1
fi
[ "$("$T/shared" version)" = "$(pkg-config --modversion kuv)" ] ||
  { echo "installed_c_test: kuv_version differs from kuv.pc" >&2; exit 1; }

shopt -s nullglob
sounds=("$corpus"/*.wav "$corpus"/*.aiff)
tested=0
for sound in "${sounds[@]}"; do
  name=$(basename "$sound")
  # What the tool refuses (too short, a form it does not read) has its own
  # tests; here only the sounds it reads.
  "$kuv" convert -f -o "$T/$name.kuv" "$sound" >/dev/null 2>&1 || continue
  "$kuv" convert -f -o "$T/$name.wav" "$T/$name.kuv" >/dev/null
  for program in shared static; do
    "$T/$program" decode "$T/$name.kuv" "$T/$name.wav"
  done
  "$T/shared" encode "$T/$name.wav" "$T/$name.again.kuv"
  "$kuv" test "$T/$name.again.kuv" >/dev/null
  tested=$((tested + 1))
done
if [ "$tested" -lt 10 ]; then
  echo "installed_c_test: only $tested corpus sounds in $corpus" >&2
  exit 1
fi
echo "installed_c_test: $tested corpus sounds decoded, sought and encoded"
