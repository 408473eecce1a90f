#!/bin/sh
# Measures the real Lumora.asi in the simulated host, under Wine's Direct3D 9
# and d3dx9_43, beside the comparison build (make asi-prescribed) that draws
# every outline copy of a damage number with its own DrawTextA, in one run.
#
# The scene is the benchmark's heavy one: the target's bar, 50 live damage
# numbers, and a full pool of 110 vehicles of which 30 are within range.
# Popups are made to live and stay on screen for the whole measurement. It is
# played with each build at OutlineSize 1, 2 and 4, the two builds in turn.
# For each, per frame: the time from the popup sprite's Begin to its End (the
# popup pass's drawing, up to the batch being drawn), End itself, the whole
# frame callback, and the host's own frame (drawing its world, ending the
# scene, reading the frame back and presenting it). Then the replay build's
# time over the comparison build's, up to End and for the whole callback.
#
#   measure-in-host.sh [FRAMES]     (default 300 per build and outline size)
set -eu

frames=${1:-300}
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/win32"
prescribed="$root/build/prescribed"
work="$root/build/measure"
session="$root/build/wine-session"

for asi in "$build/src/Lumora.asi" "$prescribed/src/Lumora.asi"; do
    if [ ! -f "$asi" ]; then
        echo "measure-in-host.sh: $asi is not built; run: make asi asi-prescribed" >&2
        exit 1
    fi
done

rm -rf "$work"
mkdir -p "$work/first" "$work/out"
cp "$build/src/Lumora.asi" "$work/first/"

# The plug-in's own default settings, with long-lived, slow popups.
echo "load Lumora.asi" > "$work/first-start.txt"

{
    echo "record off"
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
"$root/scripts/run-simhost.sh" "$session" "$work/first" "$work/first-start.txt" "$work/out"

# measure LABEL ASI OUTLINE: one play of the heavy scene; appends
# "LABEL OUTLINE batch-ms end-ms callback-ms host-frame-ms" to the results.
measure() {
    game="$work/$1-$3"
    mkdir -p "$game" "$game.out"
    cp "$2" "$game/Lumora.asi"
    sed -e 's/^Duration            = .*/Duration            = 600\r/' \
        -e 's/^FloatSpeed          = .*/FloatSpeed          = 0.002\r/' \
        -e "s/^OutlineSize         = .*/OutlineSize         = $3\r/" \
        "$work/first/Lumora.ini" > "$game/Lumora.ini"
    echo "  $1 plug-in, OutlineSize $3 ..." >&2
    "$root/scripts/run-simhost.sh" "$session" "$game" "$work/heavy-scene.txt" "$game.out"
    tr -d '\r' < "$game.out/host-log.txt" | awk -v label="$1" -v outline="$3" '
        /^measure / {
            for (i = 2; i <= NF; ++i) { split($i, kv, "="); v[kv[1]] = kv[2] }
            print label, outline, v["batch-ms"], v["end-ms"], v["callback-ms"], v["host-frame-ms"]
        }' >> "$work/results.txt"
}

echo "Simulated host, heavy scene (bar, 50 popups, 110 vehicles, 30 in range), $frames frames each:" >&2
for outline in 1 2 4; do
    measure replay "$build/src/Lumora.asi" "$outline"
    measure prescribed "$prescribed/src/Lumora.asi" "$outline"
done

awk '
    { batch[$1, $2] = $3; end[$1, $2] = $4; call[$1, $2] = $5; host[$1, $2] = $6 }
    END {
        printf "%-8s %-11s %13s %8s %14s %11s\n", "outline", "plug-in", "Begin..End ms", "End ms",
            "callback ms", "host ms"
        for (o = 1; o <= 4; o *= 2) {
            for (k = 0; k < 2; ++k) {
                b = k == 0 ? "replay" : "prescribed"
                printf "%-8s %-11s %13.3f %8.3f %14.3f %11.3f\n", o, b, batch[b, o], end[b, o],
                    call[b, o], host[b, o]
            }
        }
        print ""
        print "replay / prescribed   up to End   whole callback"
        for (o = 1; o <= 4; o *= 2) {
            printf "OutlineSize %d         %9.3f   %14.3f\n", o,
                batch["replay", o] / batch["prescribed", o], call["replay", o] / call["prescribed", o]
        }
    }' "$work/results.txt"
