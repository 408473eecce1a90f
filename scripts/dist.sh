#!/bin/sh
# Packs the release zip from what `make tools` built:
#
#   scripts/dist.sh [--out DIR]        DIR/Lumora-VERSION.zip (default DIR: dist)
#
# VERSION is what scripts/version.sh prints (from the VERSION file). The zip
# holds, at its top, what goes into the game folder: Lumora.asi (the build's
# own bytes), Lumora.ini (the bytes the plug-in writes, CR LF), README.txt
# (CR LF), lumora-check.exe, lumora-preview.exe and its scenes. Files carry
# the time of the last commit, so the same commit packs the same zip.
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
out="$root/dist"
while [ $# -gt 0 ]; do
    case "$1" in
        --out) out=${2:?--out needs a folder}; shift 2 ;;
        --out=*) out=${1#--out=}; shift ;;
        *) echo "dist.sh: unknown argument $1 (usage: dist.sh [--out DIR])" >&2; exit 2 ;;
    esac
done

win32=${LUMORA_WIN32_BUILD_DIR:-$root/build/win32}
native=${LUMORA_NATIVE_BUILD_DIR:-$root/build/native}
check_native="$native/tools/check/lumora-check"
for built in "$win32/src/Lumora.asi" "$win32/tools/check/lumora-check.exe" \
        "$win32/lumora-preview/lumora-preview.exe" "$check_native"; do
    if [ ! -f "$built" ]; then
        echo "dist.sh: $built is missing; build it with: make tools" >&2
        exit 1
    fi
done

version=$("$root/scripts/version.sh")
name="Lumora-$version"
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
mkdir -p "$stage/scenes"

crlf() { sed 's/$/\r/'; }

cp "$win32/src/Lumora.asi" "$stage/Lumora.asi"
"$check_native" --defaults | crlf >"$stage/Lumora.ini"
sed "s/@VERSION@/$version/" "$root/packaging/README.txt" | crlf >"$stage/README.txt"
cp "$win32/tools/check/lumora-check.exe" "$stage/lumora-check.exe"
# The preview's program comes with its symbols; players need none of them.
i686-w64-mingw32-strip -o "$stage/lumora-preview.exe" "$win32/lumora-preview/lumora-preview.exe"
cp "$win32/lumora-preview/scenes/"* "$stage/scenes/"

stamp=$(git -C "$root" log -1 --format=%cd --date=format:%Y%m%d%H%M.%S 2>/dev/null || true)
if [ -n "$stamp" ]; then
    find "$stage" -exec touch -t "$stamp" {} +
fi

mkdir -p "$out"
zip_file="$(cd "$out" && pwd)/$name.zip"
rm -f "$zip_file"
(
    cd "$stage"
    # Names in a fixed order, without the packer's user and group ids.
    find . -type f | sed 's|^\./||' | LC_ALL=C sort | zip -q -X -9 "$zip_file" -@
)
files=$(unzip -Z1 "$zip_file" | wc -l)
size=$(wc -c <"$zip_file")
echo "Built $zip_file ($files files, $size bytes)"
