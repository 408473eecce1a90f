#!/bin/sh
# Prints Lumora's version, for the tools' --version, the version resources of
# Lumora.asi and lumora-check.exe, and the release zip's name.
#
#   scripts/version.sh      1.0.0, or 1.1.0-dev+gabc1234 between releases
#
# The version is the VERSION file's one line: X.Y.Z on a release's commit,
# X.Y.Z-dev on the commits after it, X.Y.Z being the release they lead to.
# Only a -dev version gets the commit it was built from, and only in a git
# clone of this tree (a source archive says 1.1.0-dev), so a clone of a
# release's commit says exactly X.Y.Z, tags or none. docs/releasing.md says
# how to cut a release.
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)

if [ ! -f "$root/VERSION" ]; then
    echo "version.sh: no VERSION file in $root" >&2
    exit 1
fi
version=$(tr -d '\r' <"$root/VERSION")
if [ "$(printf '%s\n' "$version" | wc -l)" -ne 1 ] ||
    ! printf '%s\n' "$version" | grep -Eqx '[0-9]+\.[0-9]+\.[0-9]+(-dev)?'; then
    echo "version.sh: VERSION holds \"$version\", not one line X.Y.Z or X.Y.Z-dev" >&2
    exit 1
fi

# The commit, when this tree is a git clone's top (not a folder inside
# another project's clone).
commit() {
    command -v git >/dev/null 2>&1 || return 1
    top=$(git -C "$root" rev-parse --show-toplevel 2>/dev/null) || return 1
    [ "$(cd "$top" && pwd)" = "$root" ] || return 1
    git -C "$root" rev-parse --short=7 HEAD 2>/dev/null
}

case "$version" in
    *-dev)
        if hash=$(commit); then
            version="$version+g$hash"
        fi
        ;;
esac
echo "$version"
