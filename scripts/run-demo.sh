#!/usr/bin/env bash
# Builds the program and starts it against the substitute driver with a ready demo profile in
# out/demo/ (its own settings and data folders; the user's own are never touched). Without a
# display it runs under Xvfb, saves a screenshot of the window and prints the PNG's path.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
qt="${ORVO_QT:-5}"
default_build="$root/build"; [ "$qt" = 5 ] || default_build="$root/build-qt$qt"
export ORVO_BUILD_DIR="${ORVO_BUILD_DIR:-$default_build}"
build="$ORVO_BUILD_DIR"
# Only what the demo runs: the program, its driver host, the substitute driver and the profile
# writer; tests and benchmarks are left for scripts/test.sh.
"$root/scripts/build.sh" ativador-orvo orvo-driver-host satsim orvo-demo-profile

demo="$root/out/demo"
mkdir -p "$demo/config" "$demo/data" "$demo/xdg" "$demo/tmp"
export XDG_CONFIG_HOME="$demo/config" XDG_DATA_HOME="$demo/data" XDG_CONFIG_DIRS="$demo/xdg" TMPDIR="$demo/tmp"
# The demo profile has a single-instance lock of its own, beside any real copy of the program.
export ORVO_INSTANCE_LOCK_DIR="$demo/tmp"
export ORVO_SIM_STATE_DIR="$demo/simulator"
# The demo's codes and passwords stay in its own files, out of the desktop's keyring.
export ORVO_KEYRING=off
"$build/tools/demoprofile/orvo-demo-profile" "$build/lib/libsatsim.so"

program="$build/src/ativador-orvo"
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
    exec "$program"
fi

shot="$root/out/screenshot.png"
seconds="${ORVO_DEMO_SECONDS:-8}"
xvfb-run -a -s "-screen 0 1366x768x24" bash -c '
    "$1" & pid=$!
    sleep "$2"
    import -window root "$3"
    kill $pid; wait $pid 2>/dev/null || true
' _ "$program" "$seconds" "$shot"
echo "$shot"
