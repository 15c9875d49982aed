#!/bin/sh
# The guide's example program runs in a folder of its own and does every step; its messages
# name what they concern.
set -eu
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
"$1" "$dir" > "$dir/out.txt"
grep -q "^documents of priority 1: 1$" "$dir/out.txt"
grep -q "^opening missing.qsf: error 1, \"File does not exist: missing.qsf\"$" "$dir/out.txt"
grep -q "^done$" "$dir/out.txt"
