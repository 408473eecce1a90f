#!/bin/sh
# Checks that every C and C++ source of the repository is laid out as
# .clang-format says, by Debian's clang-format (scripts/setup.sh installs it),
# and lists the files that are not. Run by make test.
#
# To format a file:               clang-format -i FILE
# To format only the lines changed since the last commit:  git clang-format
set -eu

ROOT=$(cd "$(dirname "$0")/.." && pwd)
CLANG_FORMAT=${CLANG_FORMAT:-clang-format}
cd "$ROOT"

if ! command -v "$CLANG_FORMAT" >/dev/null 2>&1; then
    echo "check-format.sh: $CLANG_FORMAT is not installed; run scripts/setup.sh" >&2
    exit 1
fi

files=$(find src tests bench fuzz simhost tools scripts -type f \
    \( -name '*.c' -o -name '*.cpp' -o -name '*.h' \) | sort)
checked=$(echo "$files" | wc -l)
version=$("$CLANG_FORMAT" --version)

# One run over all files: each place that would change is reported as
# FILE:LINE:COLUMN: warning: ... [-Wclang-format-violations], and the files
# are what we list.
# shellcheck disable=SC2086
if ! report=$("$CLANG_FORMAT" --style=file --dry-run $files 2>&1); then
    echo "$report" >&2
    echo "FAIL: $CLANG_FORMAT could not read every file" >&2
    exit 1
fi
unformatted=$(echo "$report" |
    sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: .*\[-Wclang-format-violations\]$/\1/p' | sort -u)

if [ -n "$unformatted" ]; then
    echo "$unformatted" | sed 's/^/not formatted: /'
    echo "FAIL: $(echo "$unformatted" | wc -l) of $checked files are not formatted as" \
         ".clang-format says ($version); clang-format -i FILE formats one" >&2
    exit 1
fi
echo "OK: all $checked C and C++ files are formatted ($version)"
