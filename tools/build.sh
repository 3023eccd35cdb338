#!/usr/bin/env bash
# Installs what is missing, then configures and builds into the folder given
# (default: build). Extra arguments go to cmake.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build}
shift || true
tools/ensure_packages.sh $(grep -v '^#' tools/packages.txt)
cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
cmake --build "$dir"
