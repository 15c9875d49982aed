#!/bin/sh
# The reference check: lists exactly the public entries of a header that have no comment (a
# section divider, or a comment a blank line cuts off, is none), holds back the headers not yet
# documented, and lists a header held back that needs it no longer.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
check=$here/../../tools/check-reference
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

status=0
python3 "$check" "$here/reference/sample.h" > "$dir/out.txt" 2> /dev/null || status=$?
test "$status" = 1
sed 's|^tests/tools/reference/||' "$dir/out.txt" | diff -u "$here/reference/sample.expected" -

printf '# not yet documented\nsample.h\n' > "$dir/pending.txt"
python3 "$check" --pending "$dir/pending.txt" "$here/reference/sample.h" > "$dir/out.txt" 2> "$dir/err.txt"
test ! -s "$dir/out.txt"
grep -q "not yet documented, not listed: sample.h 8$" "$dir/err.txt"

# A documented header left on the list is named.
printf '// done.h - a header with nothing left to document.\n\n// A function.\nint Done();\n' > "$dir/done.h"
printf 'done.h\n' > "$dir/pending.txt"
status=0
python3 "$check" --pending "$dir/pending.txt" "$dir/done.h" > "$dir/out.txt" 2> /dev/null || status=$?
test "$status" = 1
grep -q "^done.h: listed as not yet documented, but every entry has its comment" "$dir/out.txt"
python3 "$check" "$dir/done.h"
