#!/bin/sh
# Checks that every include in src/, tools/ and simhost/ names a file in its
# own folder or in one below it, in the order the README's Layout section
# lists the folders (top first), and that no files include each other in a
# circle, a source file and its header counting as one. Lists what runs back
# up. Run by make test.
#
#   check-layout.sh [ROOT]    ROOT: the repository, by default this script's
set -eu

ROOT=$(cd "${1:-$(dirname "$0")/..}" && pwd)
cd "$ROOT"
TREES="src tools simhost"

# The Layout's listing, top first: "NAME/" at the start of a line is a
# folder, unless lines "  SUB/" follow it: then it is the tree that holds the
# folders NAME/SUB, in their order. Only the checked trees are kept.
order=$(awk -v trees=" $TREES " '
    function flush() {
        split(top, parts, "/")
        if (top != "" && !children && index(trees, " " parts[1] " ")) print top
        top = ""
    }
    /^## Layout/ { inLayout = 1; next }
    inLayout && /^## / { exit }
    !inLayout { next }
    /^[a-z0-9_\/]+\/( |$)/ { flush(); top = $1; sub(/\/$/, "", top); children = 0; next }
    /^  [a-z0-9_\/]+\/( |$)/ {
        child = $1; sub(/\/$/, "", child)
        split(top, parts, "/")
        if (index(trees, " " parts[1] " ")) print top "/" child
        children = 1
        next
    }
    /^[^ ]/ { flush() }
    END { flush() }
' README.md)
if [ -z "$order" ]; then
    echo "FAIL: the README's Layout section lists no folders of $TREES" >&2
    exit 1
fi

# shellcheck disable=SC2086
sources=$(find $TREES -type f \( -name '*.c' -o -name '*.cpp' -o -name '*.h' \) | sort)
edges=$(mktemp)
trap 'rm -f "$edges"' EXIT

# For every quoted include: the file it names, found as the compilers find it
# (beside the includer, then under src/, tools/ and the root), and the ranks
# of both folders. Prints what runs back up or isn't listed, and writes the
# includes between files, each a pair of units, to the edges file.
# shellcheck disable=SC2086
failures=$(grep -Hn '^#include "' $sources /dev/null | awk -v order="$order" -v sources="$sources" -v edges="$edges" '
    BEGIN {
        count = split(order, floors, "\n")
        for (i = 1; i <= count; ++i) rankOf[floors[i]] = i
        files = split(sources, source, "\n")
        for (i = 1; i <= files; ++i) {
            if (rank(source[i]) == 0 && !(dir(source[i]) in unlisted)) {
                print dir(source[i]) "/ is not in the README'"'"'s Layout"
                unlisted[dir(source[i])] = 1
            }
        }
    }
    function dir(path) { sub(/\/[^\/]*$/, "", path); return path }
    # The rank of the deepest listed folder that holds path, 0 for none.
    function rank(path,   d) {
        for (d = dir(path); d != "" ; d = (index(d, "/") ? dir(d) : "")) {
            if (d in rankOf) return rankOf[d]
        }
        return 0
    }
    function exists(path,   line, found) {
        found = (getline line < path) >= 0
        close(path)
        return found
    }
    function resolve(includer, name,   candidates, n, i) {
        n = split(dir(includer) "/" name " src/" name " tools/" name " " name, candidates, " ")
        for (i = 1; i <= n; ++i) {
            if (exists(candidates[i])) return candidates[i]
        }
        return ""
    }
    function unit(path) { sub(/\.(c|cpp|h)$/, "", path); return path }
    {
        file = $0; sub(/:.*/, "", file)
        lineNumber = $0; sub(/^[^:]*:/, "", lineNumber); sub(/:.*/, "", lineNumber)
        name = $0; sub(/^[^"]*"/, "", name); sub(/".*/, "", name)
        target = resolve(file, name)
        if (target == "") next
        own = rank(file)
        if (unit(target) != unit(file)) print unit(file), unit(target) > edges
        up = rank(target)
        if (own != 0 && up != 0 && up < own) {
            print file ":" lineNumber ": #include \"" name "\"  (runs back up: " floors[own] " -> " floors[up] ")"
        }
    }
')

# A circle of units: tsort names its members.
circle=$(tsort "$edges" 2>&1 >/dev/null | sed -n 's/^tsort: \([^:]*\)$/\1/p')
if [ -n "$circle" ]; then
    failures="$failures${failures:+
}files that include each other in a circle: $(echo "$circle" | tr '\n' ' ')"
fi

if [ -n "$failures" ]; then
    echo "$failures" >&2
    echo "FAIL: $(echo "$failures" | wc -l) finding(s) against the README's Layout" >&2
    exit 1
fi
echo "OK: every include in $TREES points down the README's Layout, in no circle:" \
    "$(echo "$order" | tr '\n' ' ')"
