#!/usr/bin/env bash
# Runs a command with GStreamer finding the build's plugin `kuv` and keeping
# its registry in a folder of its own, removed afterwards. Fails, rather
# than letting the command skip, when GStreamer's tools or the plugin are
# missing.
#
#   with_gst.sh PLUGIN_DIR COMMAND [ARGS...]
set -euo pipefail
plugins=$1
shift
for tool in gst-launch-1.0 gst-inspect-1.0 gst-discoverer-1.0; do
  command -v "$tool" >/dev/null || { echo "with_gst: $tool is not installed" >&2; exit 1; }
done
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
export GST_PLUGIN_PATH=$plugins
export GST_REGISTRY=$T/registry.bin
# The registry is built in the process that loads GStreamer, so a
# sanitized plugin is checked in the process that has the sanitizer.
export GST_REGISTRY_FORK=no
export TMPDIR=$T
# Runs one of GStreamer's tools. They are not built with the sanitizers, so
# a sanitized plugin needs the sanitizer's runtime (VEZAZI_GST_PRELOAD)
# loaded into them first; the project's own programs have it already.
gst_tool() {
  if [ -n "${VEZAZI_GST_PRELOAD:-}" ]; then
    LD_PRELOAD=$VEZAZI_GST_PRELOAD ASAN_OPTIONS=fast_unwind_on_malloc=0 "$@"
  else
    "$@"
  fi
}
export -f gst_tool
if ! gst_tool gst-inspect-1.0 kuv >/dev/null 2>&1; then
  echo "with_gst: GStreamer does not load the plugin kuv from $plugins:" >&2
  gst_tool gst-inspect-1.0 kuv >&2 || true
  exit 1
fi
"$@"
