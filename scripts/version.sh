#!/bin/sh
# Prints the version of this source tree, for the release zip's name and the
# version resources of Lumora.asi and lumora-check.exe.
#
#   scripts/version.sh              1.2.0, 1.2.0-5-gabc1234 or 0.0.0-212-gabc1234
#
# In a git clone it is `git describe` over release tags (v1.2.0): the tag, or
# the tag, the commits since it and the commit. Before the first release tag
# it counts from an imagined v0.0.0 at the first commit. "-dirty" follows
# when tracked files have changed. Without git (a source archive) it is the
# VERSION file, which `git archive` fills in.
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)

in_own_clone() {
    top=$(git -C "$root" rev-parse --show-toplevel 2>/dev/null) || return 1
    [ "$(cd "$top" && pwd)" = "$root" ]
}

if command -v git >/dev/null 2>&1 && in_own_clone; then
    if described=$(git -C "$root" describe --tags --match 'v[0-9]*' --dirty 2>/dev/null); then
        version=${described#v}
    else
        commits=$(git -C "$root" rev-list --count HEAD)
        version="0.0.0-$commits-g$(git -C "$root" describe --always --dirty --abbrev=7)"
    fi
elif [ -f "$root/VERSION" ]; then
    # "v1.2.0-5-gabc1234 abc1234", or " abc1234" before the first release tag.
    line=$(tr -d '\r\n' <"$root/VERSION")
    case "$line" in
        '' | *'$Format'*)
            echo "version.sh: VERSION holds no version (git archive fills it in)" >&2
            exit 1
            ;;
    esac
    described=${line% *}
    commit=${line##* }
    if [ -n "$described" ] && [ "$described" != "$line" ]; then
        version=${described#v}
    elif [ "$described" = "$line" ]; then
        version=${line#v}
    else
        version="0.0.0-g$commit"
    fi
else
    echo "version.sh: no git clone and no VERSION file in $root" >&2
    exit 1
fi
echo "$version"
