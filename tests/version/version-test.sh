#!/bin/sh
# The version players quote, from the VERSION file alone:
#   - scripts/version.sh on copies of the tree's version script, in a clone
#     without tags, in a folder without git and in a folder inside another
#     project's clone, over a table of VERSION files;
#   - this tree's VERSION has its entry in CHANGELOG.md;
#   - lumora-check --version says this tree's version.
#
#   version-test.sh LUMORA_CHECK
set -eu

check_program=${1:?usage: version-test.sh LUMORA_CHECK}
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# A tree of its own at DIR: the version script and a VERSION file holding
# TEXT, with its backslash escapes ("1.0.0\r\n").
make_tree() {
    mkdir -p "$1/scripts"
    cp "$root/scripts/version.sh" "$1/scripts/version.sh"
    printf '%b' "$2" >"$1/VERSION"
}

commit_all() {
    git -C "$1" init -q
    git -C "$1" add -A
    git -C "$1" -c user.name=test -c user.email=test@example.invalid commit -q -m tree
}

# expect WHERE TEXT OUTPUT: version.sh in a tree holding TEXT prints OUTPUT
# ("HASH" for the clone's commit). WHERE: clone, folder or nested.
case_number=0
expect() {
    case_number=$((case_number + 1))
    tree="$work/case$case_number"
    case "$1" in
        clone)
            make_tree "$tree" "$2"
            commit_all "$tree"
            hash=$(git -C "$tree" rev-parse --short=7 HEAD)
            ;;
        folder)
            make_tree "$tree" "$2"
            ;;
        nested)
            mkdir -p "$tree"
            make_tree "$tree/inner" "$2"
            commit_all "$tree"
            tree="$tree/inner"
            ;;
    esac
    wanted=$(echo "$3" | sed "s/HASH/${hash:-}/")
    got=$("$tree/scripts/version.sh" 2>&1) || true
    [ "$got" = "$wanted" ] || fail "$1 with VERSION '$2': \"$got\", expected \"$wanted\""
}

expect clone '1.0.0\n' '1.0.0'
expect clone '1.1.0-dev\n' '1.1.0-dev+gHASH'
expect clone '12.0.3\r\n' '12.0.3'
expect folder '1.1.0-dev\n' '1.1.0-dev'
expect nested '1.1.0-dev\n' '1.1.0-dev'
not_a_version='not one line X.Y.Z or X.Y.Z-dev'
expect folder '1.1\n' "version.sh: VERSION holds \"1.1\", $not_a_version"
expect folder 'v1.0.0\n' "version.sh: VERSION holds \"v1.0.0\", $not_a_version"
expect folder '1.0.0-beta\n' "version.sh: VERSION holds \"1.0.0-beta\", $not_a_version"
expect folder '' "version.sh: VERSION holds \"\", $not_a_version"
expect folder '1.0.0\n1.1.0\n' "version.sh: VERSION holds \"1.0.0
1.1.0\", $not_a_version"
expect folder '$Format:%h$\n' "version.sh: VERSION holds \"\$Format:%h\$\", $not_a_version"

# A tree without a VERSION file.
mkdir -p "$work/bare/scripts"
cp "$root/scripts/version.sh" "$work/bare/scripts/"
if "$work/bare/scripts/version.sh" >/dev/null 2>&1; then
    fail "version.sh without a VERSION file exits 0"
fi

# This tree: the changelog tells what its version brings, and the tool says it.
version=$("$root/scripts/version.sh")
number=${version%%[-+]*}
grep -q "^## $number\b" "$root/CHANGELOG.md" || fail "CHANGELOG.md has no \"## $number\" heading"
said=$("$check_program" --version)
[ "$said" = "lumora-check $version" ] || fail "lumora-check --version says \"$said\", not \"lumora-check $version\""

if [ "$failures" -ne 0 ]; then
    exit 1
fi
echo "OK: $case_number VERSION files read as meant; lumora-check --version says $version"
