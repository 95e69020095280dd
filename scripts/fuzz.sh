#!/usr/bin/env bash
# Builds the fuzz programs (fuzz/) with clang and libFuzzer into build-fuzz/ (or $ORVO_FUZZ_DIR)
# and runs each for the given number of seconds (default 20), starting from its seed corpus. A
# crash, a failed check or a leak fails the run; the input that caused it is kept in
# build-fuzz/findings/<program>/ (replay it with: build-fuzz/fuzz/<program> <file>).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-20}"
build="${ORVO_FUZZ_DIR:-$root/build-fuzz}"
"$root/scripts/setup.sh"
cmake -S "$root" -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVO_FUZZ=ON \
    -DBUILD_TESTING=OFF -DORVO_BUILD_BENCH=OFF ${ORVO_CMAKE_ARGS:-} >/dev/null
mapfile -t programs <"$build/fuzz-targets.txt"
cmake --build "$build" -j "$(nproc)" --target "${programs[@]}"

# Qt's own one-time allocations are not this program's leaks.
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"
failed=()
for program in "${programs[@]}"; do
    seeds="$root/fuzz/corpus/${program#fuzz_}"
    corpus="$build/corpus/$program"
    findings="$build/findings/$program"
    mkdir -p "$corpus" "$findings"
    echo "=== $program: ${seconds}s"
    # New inputs go to the build folder's corpus; the committed seeds are only read.
    if ! "$build/fuzz/$program" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -artifact_prefix="$findings/" -print_final_stats=1 "$corpus" "$seeds" 2>"$build/$program.log"; then
        tail -n 60 "$build/$program.log" >&2
        failed+=("$program")
    else
        grep -E '^(stat::number_of_executed_units|stat::peak_rss_mb)|cov:' "$build/$program.log" | tail -n 3
    fi
done
if [ ${#failed[@]} -gt 0 ]; then
    echo "fuzz: failed: ${failed[*]} (inputs in $build/findings/)" >&2
    exit 1
fi
echo "fuzz: every program ran ${seconds}s without a failure"
