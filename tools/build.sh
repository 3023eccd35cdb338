#!/usr/bin/env bash
# Installs what is missing, then configures and builds into the folder given
# (default: build). Extra arguments go to cmake. BUILD_TARGETS, when set,
# names the only targets to build (./run builds just the program).
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build}
shift || true
tools/ensure_packages.sh $(grep -v '^#' tools/packages.txt)
cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
cmake --build "$dir" ${BUILD_TARGETS:+--target $BUILD_TARGETS}
