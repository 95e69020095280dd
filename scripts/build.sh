#!/usr/bin/env bash
# Sets the machine up (scripts/setup.sh) and builds into build/ (or $ORVO_BUILD_DIR): every target,
# or only those named as arguments.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
# ORVO_QT=6 builds with Qt 6 instead of Qt 5.15, into build-qt6/ unless told otherwise.
qt="${ORVO_QT:-5}"
default_build="$root/build"; [ "$qt" = 5 ] || default_build="$root/build-qt$qt"
build="${ORVO_BUILD_DIR:-$default_build}"
"$root/scripts/setup.sh"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE="${ORVO_BUILD_TYPE:-RelWithDebInfo}" -DORVO_QT="$qt" \
    ${ORVO_CMAKE_ARGS:-} >/dev/null
# Targets named on the command line, or everything.
targets=(); [ $# -gt 0 ] && targets=(--target "$@")
cmake --build "$build" -j "$(nproc)" "${targets[@]}"
