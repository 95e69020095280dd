#!/usr/bin/env bash
# Sets the machine up (scripts/setup.sh) and builds into build/ (or $ORVO_BUILD_DIR).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${ORVO_BUILD_DIR:-$root/build}"
"$root/scripts/setup.sh"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE="${ORVO_BUILD_TYPE:-RelWithDebInfo}" ${ORVO_CMAKE_ARGS:-} >/dev/null
cmake --build "$build" -j "$(nproc)"
