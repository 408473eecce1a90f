#!/bin/sh
# The end-to-end long play for longer than make test plays it: the real
# Lumora.asi in the simulated host under Wine, FRAMES churning frames, memory
# sampled every 100 frames and flat after the warm-up.
#
#   long-play.sh [FRAMES]      default 20000, about half an hour under emulation
#
# Needs both builds (make asi native).
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
frames=${1:-20000}
session=$root/build/native/wine-session
tests=$root/build/native/tests/e2e/lumora_e2e_tests
if [ ! -x "$tests" ]; then
    echo "long-play: $tests is missing; run make asi native first" >&2
    exit 2
fi

"$root/scripts/wine-session.sh" start "$session"
trap '"$root/scripts/wine-session.sh" stop "$session"' EXIT
echo "long-play: $frames frames in the simulated host (50-100 ms each under emulation)"
LUMORA_LONG_PLAY_FRAMES=$frames "$tests" --gtest_filter='LongPlay.*'
