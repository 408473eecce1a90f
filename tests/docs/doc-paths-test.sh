#!/bin/sh
# scripts/check-doc-paths.pl on a page of stale names (lines of the README
# before its paths were checked, and other ways a name goes stale) beside
# names it must leave alone: it fails, and lists exactly the stale ones.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
got=$(mktemp)
trap 'rm -f "$got"' EXIT

if "$root/scripts/check-doc-paths.pl" tests/docs/stale-paths.md 2>"$got" >/dev/null; then
    echo "FAIL: check-doc-paths.pl passes tests/docs/stale-paths.md" >&2
    exit 1
fi
if ! diff -u "$here/stale-paths.expected" "$got" >&2; then
    echo "FAIL: check-doc-paths.pl's findings differ from tests/docs/stale-paths.expected" >&2
    exit 1
fi
echo "OK: check-doc-paths.pl finds exactly the stale names of tests/docs/stale-paths.md"
