#!/bin/sh
# Checks that every include in src/ points to its own folder or to one below
# it, in the order the README's Layout section lists the folders (top first),
# and lists the includes that run back up. Run by make test.
set -eu

ROOT=$(cd "$(dirname "$0")/.." && pwd)
cd "$ROOT"

# "  NAME/   ..." lines under "src/" in the Layout section's listing, in order.
order=$(awk '
    /^## Layout/ { inLayout = 1; next }
    inLayout && /^## / { exit }
    inLayout && /^src\// { inSrc = 1; next }
    inSrc && /^  [a-z0-9_]+\// { sub(/^  /, ""); sub(/\/.*/, ""); print; next }
    inSrc && /^[^ ]/ { exit }
' README.md)
if [ -z "$order" ]; then
    echo "FAIL: the README's Layout section lists no folders under src/" >&2
    exit 1
fi

# The rank of a folder: 1 for the top one.
rank() {
    echo "$order" | awk -v name="$1" '$0 == name { print NR; found = 1 } END { if (!found) print 0 }'
}

failures=0
for dir in src/*/; do
    folder=$(basename "$dir")
    own=$(rank "$folder")
    if [ "$own" -eq 0 ]; then
        echo "src/$folder/ is not in the README's Layout" >&2
        failures=$((failures + 1))
        continue
    fi
    # shellcheck disable=SC2013
    for include in $(grep -ho '^#include "[a-z0-9_]*/' "$dir"* | sed 's/#include "//; s/\///' | sort -u); do
        target=$(rank "$include")
        if [ "$target" -ne 0 ] && [ "$target" -lt "$own" ]; then
            grep -Hn "^#include \"$include/" "$dir"* | sed "s/\$/  (runs back up: $folder -> $include)/" >&2
            failures=$((failures + 1))
        fi
    done
done

if [ "$failures" -ne 0 ]; then
    echo "FAIL: $failures include(s) in src/ run back up the README's Layout" >&2
    exit 1
fi
echo "OK: every include in src/ points down the README's Layout ($(echo "$order" | tr '\n' ' '))"
