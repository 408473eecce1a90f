#!/bin/sh
# Runs every fuzz target for FUZZ_SECONDS seconds (default 60) and prints a
# table: inputs run, seconds, inputs per second and crashes per target.
#
# Build first (make fuzz does both):
#   cmake --preset fuzz && cmake --build --preset fuzz
# FUZZ_TARGETS="numbers color" limits the run to those targets.
#
# The targets, and the folders of each one's seeds, are the build's
# (build/fuzz/fuzz/targets.txt, written from fuzz/CMakeLists.txt). Each target
# keeps what it learns in build/fuzz/corpus/TARGET. libFuzzer stops a target at its first crash and leaves the input in
# build/fuzz/crashes/TARGET/; once the fault is fixed, that input joins
# fuzz/corpus/TARGET/ as failed-WHAT, so the tests replay it for good.
set -eu

ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD="$ROOT/build/fuzz"
SECONDS_EACH=${FUZZ_SECONDS:-60}
LIST="$BUILD/fuzz/targets.txt"
if [ ! -f "$LIST" ]; then
    echo "fuzz.sh: $LIST is missing; run: make fuzz" >&2
    exit 1
fi
TARGETS=${FUZZ_TARGETS:-$(cut -d' ' -f1 "$LIST")}

case "$SECONDS_EACH" in
    ''|*[!0-9]*|0)
        echo "fuzz.sh: FUZZ_SECONDS must be a whole number of seconds above 0, not '$SECONDS_EACH'" >&2
        exit 2 ;;
esac

SUMMARY=$(mktemp)
trap 'rm -f "$SUMMARY"' EXIT
failed=0
for target in $TARGETS; do
    exe="$BUILD/fuzz/fuzz_$target"
    if [ ! -x "$exe" ]; then
        echo "fuzz.sh: $exe is not built; run: make fuzz" >&2
        exit 1
    fi
    work="$BUILD/corpus/$target"
    crashes="$BUILD/crashes/$target"
    log="$BUILD/logs/$target.log"
    mkdir -p "$work" "$crashes" "$BUILD/logs"
    seeds=$(awk -v name="$target" '$1 == name { $1 = ""; print }' "$LIST")

    echo "fuzz.sh: $target for ${SECONDS_EACH}s (log: $log)"
    started=$(date +%s)
    status=0
    # shellcheck disable=SC2086
    "$exe" -max_total_time="$SECONDS_EACH" -print_final_stats=1 \
        -artifact_prefix="$crashes/" "$work" $seeds >"$log" 2>&1 || status=$?
    elapsed=$(( $(date +%s) - started ))
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
    crashed=0
    if [ "$status" -ne 0 ]; then
        crashed=1
        failed=1
        echo "fuzz.sh: $target failed (exit $status); the input is in $crashes/, the report in $log" >&2
    fi
    echo "$target ${runs:-0} $elapsed $crashed" >>"$SUMMARY"
done

echo
awk 'BEGIN { printf "%-14s %12s %8s %10s %8s\n", "target", "inputs", "seconds", "inputs/s", "crashes" }
     { rate = $3 > 0 ? $2 / $3 : 0
       printf "%-14s %12d %8d %10d %8d\n", $1, $2, $3, rate, $4
       inputs += $2; seconds += $3; crashes += $4 }
     END { printf "%-14s %12d %8d %10s %8d\n", "total", inputs, seconds, "", crashes }' "$SUMMARY"
exit "$failed"
