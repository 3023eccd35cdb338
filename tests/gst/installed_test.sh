#!/usr/bin/env bash
# `cmake --install` puts the plugin where GStreamer looks under the prefix,
# and GStreamer loads it from there with its three elements.
#
#   installed_test.sh BUILD_DIR WITH_GST
set -euo pipefail
build=$1 with_gst=$2
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
cmake --install "$build" --prefix "$T/prefix" >/dev/null
libdir=$(sed -n 's/^CMAKE_INSTALL_LIBDIR:PATH=//p' "$build/CMakeCache.txt")
plugins="$T/prefix/${libdir:-lib}/gstreamer-1.0"
[ -f "$plugins/libgstkuv.so" ] || { echo "installed_test: no libgstkuv.so in $plugins" >&2; exit 1; }
"$with_gst" "$plugins" bash -c 'gst_tool gst-inspect-1.0 kuv' >"$T/inspect.txt"
for feature in kuvdec kuvenc audio/x-kuv; do
  grep -qF "$feature" "$T/inspect.txt" ||
    { echo "installed_test: the installed plugin has no $feature:" >&2; cat "$T/inspect.txt" >&2; exit 1; }
done
