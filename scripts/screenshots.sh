#!/usr/bin/env bash
# Draws every screen and dialog of the program at 1366 × 768 and 1920 × 1080 into docs/screens/,
# from the real pages with the substitute driver and a neutral demo module whose files seem to
# sit in a technician's home folder (/home/tecnico), not in this checkout. Headless: Qt's
# offscreen platform and software renderer.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${ORVO_BUILD_DIR:-$root/build}"
"$root/scripts/build.sh"

home=/home/tecnico
made_home=""
if [ ! -d "$home" ]; then
    mkdir -p "$home"
    made_home=1
fi
cleanup() { [ -z "$made_home" ] || rm -rf "$home"; }
trap cleanup EXIT

out="$root/docs/screens"
mkdir -p "$out"
export QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software
export ORVO_DRIVER_HOST="$build/src/orvo-driver-host"
export ORVO_SCREENSHOT_DIR="$out" ORVO_SCREENSHOT_HOME="$home" ORVO_KEYRING=off
"$build/tests/qml/screens/tst_qmlscreens"
ls "$out"
