#!/usr/bin/env bash
# Builds the benchmarks under bench/ optimised, into build-bench/ (or $ORVO_BENCH_DIR), and runs
# every one, printing its figures. Extra arguments go to each benchmark (for example
# --benchmark_filter=Floor). The machine may be shared, so each benchmark measures its floor or
# its rival in the same run and prints the ratio; compare ratios, not single times.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${ORVO_BENCH_DIR:-$root/build-bench}"
"$root/scripts/setup.sh"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE="${ORVO_BENCH_BUILD_TYPE:-Release}" -DBUILD_TESTING=OFF \
    -DORVO_BUILD_BENCH=ON ${ORVO_CMAKE_ARGS:-} >/dev/null
programs="$build/bench-programs.txt"
if [ ! -s "$programs" ]; then
    echo "bench: no benchmark to build (Google Benchmark missing?)" >&2
    exit 1
fi
mapfile -t targets <"$build/bench-targets.txt"
cmake --build "$build" -j "$(nproc)" --target "${targets[@]}"
# Benchmarks of pages need no screen.
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}" QT_QUICK_BACKEND="${QT_QUICK_BACKEND:-software}"
failed=()
while IFS= read -r program; do
    [ -n "$program" ] || continue
    name="$(basename "$program")"
    echo "=== $name"
    "$program" "$@" || failed+=("$name")
    echo
done <"$programs"
if [ ${#failed[@]} -gt 0 ]; then
    echo "bench: failed: ${failed[*]}" >&2
    exit 1
fi
