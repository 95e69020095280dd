#!/usr/bin/env bash
# Builds the program and starts it against the substitute driver with a ready demo profile in
# out/demo/ (its own settings and data folders; the user's own are never touched). Without a
# display it runs under Xvfb, saves a screenshot of the window and prints the PNG's path.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${ORVO_BUILD_DIR:-$root/build}"
"$root/scripts/build.sh"

demo="$root/out/demo"
mkdir -p "$demo/config" "$demo/data" "$demo/xdg" "$demo/tmp"
export XDG_CONFIG_HOME="$demo/config" XDG_DATA_HOME="$demo/data" XDG_CONFIG_DIRS="$demo/xdg" TMPDIR="$demo/tmp"
# The demo profile has a single-instance lock of its own, beside any real copy of the program.
export ORVO_INSTANCE_LOCK_DIR="$demo/tmp"
export ORVO_SIM_STATE_DIR="$demo/simulator"
# The demo's codes and passwords stay in its own files, out of the desktop's keyring.
export ORVO_KEYRING=off
if [ -x "$build/tools/demoprofile/orvo-demo-profile" ]; then
    "$build/tools/demoprofile/orvo-demo-profile" "$build/lib/libsatsim.so"
fi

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
