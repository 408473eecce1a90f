#!/bin/sh
# Plays a scenario in the simulated host, inside a Wine session that
# wine-session.sh has started in SESSION.
#
#   run-simhost.sh SESSION GAME_DIR SCENARIO OUT_DIR
#
# The host is taken from $LUMORA_WIN32_BUILD_DIR, by default build/win32. A
# relative GAME_DIR, SCENARIO or OUT_DIR is handed on as it is: Wine starts the
# host in the current folder, and the host resolves it there.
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

# A folder or file for the host: a whole path on drive Z:, a relative one as it is.
hostpath() {
    case $1 in
    /*) winepath "$1" ;;
    *) printf '%s' "$1" | sed 's|/|\\|g' ;;
    esac
}

exec wine "$(winepath "$build/simhost/simhost.exe")" --game-dir "$(hostpath "$2")" \
    --scenario "$(hostpath "$3")" --out "$(hostpath "$4")"
