#!/bin/sh
# Runs the frame benchmark of the optimised native build and prints its table:
# the time of one OnFrame over a heavy scene, and how it grows with the number
# of live popups and of vehicles in range. Figures, not pass/fail.
#
# Build first (make bench does both):
#   cmake --preset native-release
#   cmake --build --preset native-release --target lumora_frame_benchmark
# Further arguments go to the benchmark, e.g. --benchmark_filter=popups:200
set -eu

ROOT=$(cd "$(dirname "$0")/.." && pwd)
BENCHMARK="$ROOT/build/native-release/bench/lumora_frame_benchmark"

if [ ! -x "$BENCHMARK" ]; then
    echo "bench.sh: $BENCHMARK is not built; run: make bench" >&2
    exit 1
fi

# A few repetitions on a busy machine: the median is the figure to read, the
# coefficient of variation says how far to trust it.
exec "$BENCHMARK" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true "$@"
