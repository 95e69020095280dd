#!/usr/bin/env bash
# Draws every screen and dialog of the program at 1366 × 768 and 1920 × 1080 into docs/screens/,
# from the real pages with the substitute driver and a neutral demo module whose files seem to
# sit in a technician's home folder (/home/tecnico), not in this checkout. Headless: a virtual X
# display (xvfb-run), or Qt's offscreen platform and software renderer where there is none.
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
export ORVO_DRIVER_HOST="$build/src/orvo-driver-host"
export ORVO_SCREENSHOT_DIR="$out" ORVO_SCREENSHOT_HOME="$home" ORVO_KEYRING=off
if command -v xvfb-run >/dev/null 2>&1; then
    # A virtual X display with OpenGL draws the dialogs' shaded backgrounds, which Qt Quick's
    # software renderer leaves out.
    env -u QT_QUICK_BACKEND QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1920x1080x24" "$build/tests/qml/screens/tst_qmlscreens"
else
    QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software "$build/tests/qml/screens/tst_qmlscreens"
fi
ls "$out"
