#!/bin/sh
# Runs the demo: the simulated host loads the freshly built Lumora.asi from a
# new game folder and plays simhost/scenarios/demo.txt, saving frames as PNG.
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/win32"
demo="$root/demo"

rm -rf "$demo"
mkdir -p "$demo/game" "$demo/frames"
cp "$build/src/Lumora.asi" "$demo/game/"

winepath() {
    echo "Z:$1" | sed 's|/|\\|g'
}

"$root/scripts/wine-session.sh" run "$root/build/wine-session" sh -c "
    . '$root/build/wine-session/env'
    wine '$(winepath "$build/simhost/simhost.exe")' \
        --game-dir '$(winepath "$demo/game")' \
        --scenario '$(winepath "$root/simhost/scenarios/demo.txt")' \
        --out '$(winepath "$demo/frames")'"

echo
echo "Demo finished."
echo "  settings file written by the plug-in: $demo/game/Lumora.ini"
echo "  frames:"
for frame in "$demo"/frames/*.png; do
    echo "    $frame"
done
echo "  host log: $demo/frames/host-log.txt"
