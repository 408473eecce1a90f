#!/bin/sh
# The README's picture of the settings editor (docs/editor.png), taken from
# the real window: lumora-preview.exe under Wine and Xvfb, with the default
# settings and one misspelt key, playing the shootout scene, worked by the
# end-to-end tests' driver (tests/e2e/win32/editor_driver.cpp). Needs the
# win32 build (make tools).
#
#   scripts/editor-screenshot.sh [OUT.png] [WIDTHxHEIGHT]
#
# EDITOR_SCREENSHOT_SMALL=FILE.png also takes the window at 700x460.
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$root/docs/editor.png}
size=${2:-1280x800}
build="$root/build/win32"
preview="$build/lumora-preview/lumora-preview.exe"
driver="$build/tests/e2e/win32/editor-driver.exe"
for file in "$preview" "$driver"; do
    if [ ! -f "$file" ]; then
        echo "editor-screenshot: $file is missing; build it with: make tools" >&2
        exit 1
    fi
done

session="$root/build/editor-screenshot-session"
folder=$(mktemp -d)
cleanup() {
    "$root/scripts/wine-session.sh" stop "$session"
    rm -rf "$folder"
}
trap cleanup EXIT
"$root/scripts/wine-session.sh" start "$session"
. "$session/env"

# The default file, with a key misspelt, so that the findings have something to say.
# CR LF line ends, as the plug-in writes the file on Windows.
sed -e 's/$/\r/' -e 's/^BarHeight           = 7\r$/&\nBarWidht            = 80\r/' \
    "$root/tests/settings/fixtures/default.ini" > "$folder/Lumora.ini"
# Once the scene has rendered (the "updating" mark gone) and has played for
# a moment (a damage number is up), the window as it is; then, when asked
# for, the same window made small.
width=${size%x*}
height=${size#*x}
# The driver runs under Wine, where the Linux root is drive Z:.
windows_path() {
    absolute=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
    printf 'Z:%s\n' "$(printf '%s' "$absolute" | sed 's|/|\\|g')"
}
small=${EDITOR_SCREENSHOT_SMALL:-}
# The driver starts the editor in the folder and works its window.
{
    printf '%s\n' "find 300000" "resize $width $height" "wait-run 35 185 35 20 3600000" \
        "wait-no-run 240 176 48 10 3600000" "sleep 1200" "screenshot $(windows_path "$out")"
    if [ -n "$small" ]; then
        printf '%s\n' "resize 700 460" "sleep 3000" "screenshot $(windows_path "$small")"
    fi
    echo close
} | (cd "$folder" && exec wine "$driver" "$(windows_path "$preview")" --scene shootout \
    --size 1280x720) | tee "$folder/driver.txt"
if grep -q '^fail' "$folder/driver.txt"; then
    echo "editor-screenshot: the driver failed" >&2
    exit 1
fi
echo "Wrote $out"
