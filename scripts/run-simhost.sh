#!/bin/sh
# Plays a scenario in the simulated host, inside a Wine session that
# wine-session.sh has started in SESSION.
#
#   run-simhost.sh SESSION GAME_DIR SCENARIO OUT_DIR
#
# The host is taken from $LUMORA_WIN32_BUILD_DIR, by default build/win32.
set -eu

if [ $# -ne 4 ]; then
    echo "usage: $0 SESSION GAME_DIR SCENARIO OUT_DIR" >&2
    exit 2
fi
root=$(cd "$(dirname "$0")/.." && pwd)
build=${LUMORA_WIN32_BUILD_DIR:-$root/build/win32}
. "$1/env"

# Wine's drive Z: is the Linux root.
winepath() {
    printf 'Z:%s' "$(realpath "$1")" | sed 's|/|\\|g'
}

exec wine "$(winepath "$build/simhost/simhost.exe")" --game-dir "$(winepath "$2")" \
    --scenario "$(winepath "$3")" --out "$(winepath "$4")"
