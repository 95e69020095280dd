#!/usr/bin/env bash
# The nightly run of the fuzz programs: each one for longer (5 minutes by default, or the number
# of seconds given), from the seeds and everything earlier runs of this build folder found. Not
# part of CI, which runs scripts/fuzz.sh for a few seconds each; run it overnight, or by hand
# before a release. A failure keeps its input in build-fuzz/findings/<program>/.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
exec "$root/scripts/fuzz.sh" "${1:-300}"
