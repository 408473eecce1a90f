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

status=0
wine "$(winepath "$build/simhost/simhost.exe")" --game-dir "$(winepath "$2")" \
    --scenario "$(winepath "$3")" --out "$(winepath "$4")" || status=$?

# Once a Windows process's last thread is gone, the wineserver gives the Unix
# process a second to go and then sends SIGKILL. Under the i386 emulator on a
# busy machine that second is sometimes too short, and a run that played its
# whole scenario (the host logs "end" after the last line) comes back killed.
# That is only the emulated process's exit being slow.
if [ "$status" -eq 137 ] && tr -d '\r' 2>/dev/null <"$4/host-log.txt" | grep -qx end; then
    echo "run-simhost: the host finished its scenario and was killed on its way out" >&2
    status=0
fi
exit "$status"
