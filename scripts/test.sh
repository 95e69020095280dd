#!/usr/bin/env bash
# Builds everything and runs every test. Extra arguments go to ctest (for example -R cipher).
# ORVO_SANITIZE=1 builds into build-asan/ with AddressSanitizer and UndefinedBehaviorSanitizer.
# ORVO_QT=6 builds with Qt 6 (installing it first) into build-qt6/ and runs every test there.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
qt="${ORVO_QT:-5}"
suffix=""; [ "$qt" = 5 ] || suffix="-qt$qt"
if [ "${ORVO_SANITIZE:-0}" = 1 ]; then
    export ORVO_BUILD_DIR="${ORVO_BUILD_DIR:-$root/build-asan$suffix}" ORVO_BUILD_TYPE=Debug
    export ORVO_CMAKE_ARGS="${ORVO_CMAKE_ARGS:-} -DORVO_SANITIZE=ON -DORVO_BUILD_BENCH=OFF"
fi
export ORVO_BUILD_DIR="${ORVO_BUILD_DIR:-$root/build$suffix}"
build="$ORVO_BUILD_DIR"
"$root/scripts/build.sh"
cd "$build"
ctest --output-on-failure -j "$(nproc)" "$@"
