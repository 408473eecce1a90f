#!/bin/sh
# Measures the real Lumora.asi in the simulated host, under Wine's Direct3D 9
# and d3dx9_43: the time spent inside the frame hook (the plug-in's frame
# callback, the host's routine there does nothing) per frame, beside the
# host's own frame time (drawing its world, ending the scene, reading the
# frame back and presenting it), and their ratio.
#
# The scene is the benchmark's heavy one: the target's bar, 50 live damage
# numbers with the default outline (size 2), and a full pool of 110 vehicles of
# which 30 are within range. Popups are made to live and stay on screen for the
# whole measurement.
#
#   measure-in-host.sh [FRAMES]     (default 300)
set -eu

frames=${1:-300}
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/win32"
work="$root/build/measure"
session="$root/build/wine-session"

rm -rf "$work"
mkdir -p "$work/game" "$work/out"
cp "$build/src/Lumora.asi" "$work/game/"

# The plug-in's own default settings, with long-lived, slow popups.
echo "load Lumora.asi" > "$work/first-start.txt"

{
    echo "load Lumora.asi"
    echo "camera 0 0 1.6 0 70"
    echo "pool slots 110"
    i=1
    while [ $i -le 110 ]; do
        column=$(( (i % 5) - 2 ))
        if [ $i -le 30 ]; then
            distance=$(( 8 + i ))      # 9 .. 38 m: in range
        else
            distance=$(( 45 + i ))     # beyond 40 m
        fi
        echo "vehicle v$i at $(( column * 3 )) $distance 0.5 health 1000"
        i=$(( i + 1 ))
    done
    echo "ped target at 0 12 1 health 1000"
    echo "target target"
    echo "frame"
    i=1
    while [ $i -le 30 ]; do
        echo "vehicle v$i health 990"
        i=$(( i + 1 ))
    done
    echo "frame"
    hit=1
    while [ $hit -le 20 ]; do
        echo "ped target health $(( 1000 - hit * 5 ))"
        echo "frame"
        hit=$(( hit + 1 ))
    done
    echo "measure $frames"
} > "$work/heavy-scene.txt"

"$root/scripts/wine-session.sh" start "$session"
trap '"$root/scripts/wine-session.sh" stop "$session"' EXIT
"$root/scripts/run-simhost.sh" "$session" "$work/game" "$work/first-start.txt" "$work/out"
sed -i -e 's/^Duration            = .*/Duration            = 600\r/' \
    -e 's/^FloatSpeed          = .*/FloatSpeed          = 0.002\r/' "$work/game/Lumora.ini"
"$root/scripts/run-simhost.sh" "$session" "$work/game" "$work/heavy-scene.txt" "$work/out"

echo "Simulated host, heavy scene (bar, 50 popups with outline 2, 110 vehicles, 30 in range):"
grep '^measure' "$work/out/host-log.txt" | sed 's/^/  /'
