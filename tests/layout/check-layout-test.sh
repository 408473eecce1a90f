#!/bin/sh
# scripts/check-layout.sh on a small tree of its own: it passes the tree as
# laid out, and fails, naming the line, for one include that runs back up in
# each of src/, tools/ and simhost/, for two files that include each other,
# and for a folder the Layout doesn't list.
set -eu

root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# A tree in the shape of the repository's, four floors from the top down.
make_tree() {
    rm -rf "$work/tree"
    mkdir -p "$work/tree"
    cd "$work/tree"
    mkdir -p tools/app tools/common simhost src/top src/low
    cat >README.md <<'EOF'
# A tree

## Layout

```
tools/         the tools
  app/         the app
simhost/       the host
tools/common/  what they share
src/           the library
  top/         its top
  low/         its ground
tests/         not checked
```
EOF
    printf '#include "simhost/host.h"\n#include "common/line.h"\n#include "low/base.h"\n' \
        >tools/app/app.cpp
    printf '#pragma once\n' >tools/app/app.h
    printf '#pragma once\n#include "low/base.h"\n' >tools/common/line.h
    printf '#include "host.h"\n#include "common/line.h"\n' >simhost/host.cpp
    printf '#pragma once\n#include "low/base.h"\n' >simhost/host.h
    printf '#include "top/top.h"\n#include "low/base.h"\n' >src/top/top.cpp
    printf '#pragma once\n' >src/top/top.h
    printf '#pragma once\n#include <cstdint>\n' >src/low/base.h
    printf '#include "low/base.h"\n' >src/low/base.cpp
}

# expect NAME CHANGE MESSAGE: the tree, changed by the function CHANGE, fails
# the check with MESSAGE among what it says.
expect() {
    make_tree
    "$2"
    if output=$("$root/scripts/check-layout.sh" "$work/tree" 2>&1); then
        echo "FAIL: $1: the check passed" >&2
        failures=$((failures + 1))
    elif ! printf '%s\n' "$output" | grep -qF "$3"; then
        printf 'FAIL: %s: expected "%s" in:\n%s\n' "$1" "$3" "$output" >&2
        failures=$((failures + 1))
    fi
}

up_in_src() { echo '#include "top/top.h"' >>src/low/base.cpp; }
up_in_tools() { echo '#include "app/app.h"' >>tools/common/line.h; }
up_in_simhost() { echo '#include "app/app.h"' >>simhost/host.h; }
circle() {
    echo '#include "low/other.h"' >>src/low/base.cpp
    printf '#pragma once\n' >src/low/other.h
    echo '#include "low/base.h"' >src/low/other.cpp
}
unlisted() { mkdir src/new && echo '#pragma once' >src/new/new.h; }

make_tree
if ! output=$("$root/scripts/check-layout.sh" "$work/tree" 2>&1); then
    printf 'FAIL: the tree as laid out:\n%s\n' "$output" >&2
    failures=$((failures + 1))
fi
expect "up in src" up_in_src \
    'src/low/base.cpp:2: #include "top/top.h"  (runs back up: src/low -> src/top)'
expect "up in tools" up_in_tools \
    'tools/common/line.h:3: #include "app/app.h"  (runs back up: tools/common -> tools/app)'
expect "up in simhost" up_in_simhost \
    'simhost/host.h:3: #include "app/app.h"  (runs back up: simhost -> tools/app)'
expect "a circle" circle 'files that include each other in a circle: src/low/'
expect "an unlisted folder" unlisted "src/new/ is not in the README's Layout"

if [ "$failures" -ne 0 ]; then
    echo "FAIL: $failures case(s)" >&2
    exit 1
fi
echo "OK: the layout check passes the tree and catches each case"
