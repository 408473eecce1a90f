#!/bin/sh
# The release zip as a player gets it: packed by scripts/dist.sh, unpacked
# into an empty folder, then
#   - it holds what it should, Lumora.ini and README.txt with CR LF;
#   - Lumora.asi has the build's bytes, exports nothing and imports only
#     system DLLs;
#   - lumora-check.exe, run under Wine in that folder as a player would run
#     it, finds the shipped Lumora.ini and says it is read as written;
#   - no file holds a path of the machine that built it.
#
#   dist-test.sh SESSION     SESSION: a Wine session from wine-session.sh
set -eu

session=${1:?usage: dist-test.sh WINE_SESSION_DIR}
root=$(cd "$(dirname "$0")/../.." && pwd)
win32=${LUMORA_WIN32_BUILD_DIR:-$root/build/win32}
native=${LUMORA_NATIVE_BUILD_DIR:-$root/build/native}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

LUMORA_WIN32_BUILD_DIR=$win32 LUMORA_NATIVE_BUILD_DIR=$native "$root/scripts/dist.sh" --out "$work/dist"
zip_file=$(ls "$work"/dist/Lumora-*.zip)
case "$(basename "$zip_file")" in
    "Lumora-$("$root/scripts/version.sh").zip") ;;
    *) fail "the zip is named $(basename "$zip_file"), not after scripts/version.sh" ;;
esac

game="$work/game"
mkdir "$game"
(cd "$game" && unzip -q "$zip_file")

# What it holds, and nothing else.
expected="Lumora.asi Lumora.ini README.txt lumora-check.exe lumora-preview.exe"
for scene in "$win32"/lumora-preview/scenes/*; do
    expected="$expected scenes/$(basename "$scene")"
done
held=$(cd "$game" && find . -type f | sed 's|^\./||' | LC_ALL=C sort | tr '\n' ' ')
wanted=$(echo "$expected" | tr ' ' '\n' | LC_ALL=C sort | tr '\n' ' ')
[ "$held" = "$wanted" ] || fail "the zip holds: $held; expected: $wanted"

# Text files for Notepad: every line ends in CR LF; the settings file is the
# plug-in's own text, without a byte-order mark.
for text in Lumora.ini README.txt; do
    if [ "$(grep -c "$(printf '\r')\$" "$game/$text")" -ne "$(wc -l <"$game/$text")" ]; then
        fail "$text has a line that doesn't end in CR LF"
    fi
done
if ! "$native/tools/check/lumora-check" --defaults | sed 's/$/\r/' | cmp -s - "$game/Lumora.ini"; then
    fail "Lumora.ini is not the text the plug-in writes, with CR LF"
fi
[ "$(wc -l <"$game/Lumora.ini")" -eq 62 ] || fail "Lumora.ini has not 62 lines"

# The plug-in: the build's bytes, and still loadable from a game folder.
cmp -s "$game/Lumora.asi" "$win32/src/Lumora.asi" || fail "Lumora.asi differs from the build's"
"$root/scripts/check-plugin-binary.sh" "$game/Lumora.asi" >/dev/null ||
    fail "Lumora.asi exports something or imports a DLL a game folder lacks"
i686-w64-mingw32-objdump -p "$game/Lumora.asi" | grep -q "Resource Directory \[.rsrc\]" ||
    fail "Lumora.asi has no version resource"
# What the file's properties show: the version resource's strings, UTF-16.
resource_value() {
    strings -el "$game/Lumora.asi" | grep -A1 -x "$1" | sed -n 2p
}
[ "$(resource_value ProductName)" = Lumora ] || fail "Lumora.asi's product name is not Lumora"
[ "$(resource_value FileVersion)" = "$("$root/scripts/version.sh")" ] ||
    fail "Lumora.asi's file version is $(resource_value FileVersion), not scripts/version.sh's"
[ -n "$(resource_value FileDescription)" ] || fail "Lumora.asi has no file description"

# lumora-check.exe in the unpacked folder, as a player starts it: no
# arguments, Lumora.ini beside it.
. "$session/env"
status_file="$work/status"
(cd "$game" && wine lumora-check.exe --status-file "$status_file" </dev/null >"$work/check.txt" 2>&1) ||
    true
status=$(tr -d '\r\n ' <"$status_file" 2>/dev/null || echo none)
[ "$status" = 0 ] || fail "lumora-check.exe on the shipped Lumora.ini exits $status"
grep -q "Lumora.ini: no problems: the plug-in reads the file as written" "$work/check.txt" ||
    fail "lumora-check.exe doesn't say the shipped Lumora.ini is read as written: $(cat "$work/check.txt")"
[ "$(grep -c "from the file (line" "$work/check.txt")" -eq 43 ] ||
    fail "lumora-check.exe doesn't read all 43 keys from the shipped Lumora.ini"

# No path of the build machine.
for path in "$root" "$win32" "$native" "$HOME"; do
    for file in $(cd "$game" && find . -type f); do
        if grep -a -q -F "$path" "$game/$file"; then
            fail "$file holds $path"
        fi
    done
done
unzip -Z1 "$zip_file" | grep -q '^/' && fail "the zip has an absolute name"

if [ "$failures" -ne 0 ]; then
    exit 1
fi
echo "OK: $(basename "$zip_file") unpacks into a game folder that works"
