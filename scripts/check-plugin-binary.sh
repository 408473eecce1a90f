#!/bin/sh
# Checks what the game's loader will see in Lumora.asi: a 32-bit PE DLL that
# exports nothing and imports only system DLLs, so it loads in a game folder
# without any MinGW runtime beside it, and that stays small: the game is a
# 32-bit process whose address space every plug-in shares.
set -eu

plugin=${1:?usage: check-plugin-binary.sh Lumora.asi}
objdump=i686-w64-mingw32-objdump
allowed="KERNEL32.dll msvcrt.dll d3d9.dll d3dx9_43.dll"
# 300 KiB, as docs/testing.md says. C++ streams and locales, or the standard
# library's float-to-text tables, each push the plug-in far past it.
max_bytes=307200

headers=$($objdump -p "$plugin")
status=0

if ! echo "$headers" | grep -q "^Magic.*010b"; then
    echo "FAIL: $plugin is not a 32-bit PE image" >&2
    status=1
fi
if ! echo "$headers" | grep -q "^Characteristics.*" || ! echo "$headers" | grep -q "DLL"; then
    echo "FAIL: $plugin is not a DLL" >&2
    status=1
fi

# An export directory may exist, but it must list nothing: its "Number in"
# counts of functions and names are both zero.
counts=$(echo "$headers" | sed -n '/^Number in:/,/^Table Addresses/p' | awk '/Table[ \t]+[0-9a-fA-F]+$/ { print $NF }')
exported=0
for count in $counts; do
    exported=$((exported + 0x$count))
done
if [ "$exported" -ne 0 ]; then
    echo "FAIL: $plugin exports something:" >&2
    echo "$headers" | sed -n '/Export Address Table --/,/^$/p' >&2
    status=1
fi

imports=$(echo "$headers" | awk '/DLL Name:/ { print $3 }')
for dll in $imports; do
    case " $allowed " in
        *" $dll "*) echo "imports $dll" ;;
        *) echo "FAIL: $plugin imports $dll, which a game folder doesn't have" >&2; status=1 ;;
    esac
done

size=$(stat -c %s "$plugin")
if [ "$size" -gt "$max_bytes" ]; then
    echo "FAIL: $plugin is $size bytes, above the limit of $max_bytes" >&2
    status=1
else
    echo "size $size bytes (limit $max_bytes)"
fi

[ $status -eq 0 ] && echo "OK: $plugin exports nothing, imports only system DLLs and is $size bytes"
exit $status
