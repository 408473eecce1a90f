#!/bin/sh
# Runs the demo: the simulated host loads the freshly built Lumora.asi from a
# new game folder and plays simhost/scenarios/demo.txt, saving frames as PNG.
# The first run uses the settings file the plug-in writes on its first start
# (numbers rise with a wobble); a second run plays the same scene with
# AnimMode 4, numbers flying outwards.
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/win32"
demo="$root/demo"
session="$root/build/wine-session"
scenario="$root/simhost/scenarios/demo.txt"

rm -rf "$demo"
mkdir -p "$demo/game" "$demo/frames" "$demo/game-explode" "$demo/frames-explode"
cp "$build/src/Lumora.asi" "$demo/game/"
cp "$build/src/Lumora.asi" "$demo/game-explode/"

"$root/scripts/wine-session.sh" start "$session"
trap '"$root/scripts/wine-session.sh" stop "$session"' EXIT
"$root/scripts/run-simhost.sh" "$session" "$demo/game" "$scenario" "$demo/frames"
sed 's/^AnimMode            = 1/AnimMode            = 4/' "$demo/game/Lumora.ini" \
    > "$demo/game-explode/Lumora.ini"
"$root/scripts/run-simhost.sh" "$session" "$demo/game-explode" "$scenario" "$demo/frames-explode"

echo
echo "Demo finished."
echo "  settings file written by the plug-in: $demo/game/Lumora.ini"
for run in frames frames-explode; do
    echo "  $run:"
    for frame in "$demo/$run"/*.png; do
        echo "    $frame"
    done
done
echo "  host logs: $demo/frames/host-log.txt, $demo/frames-explode/host-log.txt"
