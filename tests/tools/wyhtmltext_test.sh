#!/bin/sh
# The page-text tool: the text of each page imported through the HTML filter, a line per
# paragraph, the texts of several pages apart by a NUL byte (a page without text gives an empty
# one); a page that cannot be read is named, the others still printed, exit status 1.
set -eu
tool=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir"

printf '<h1>Title</h1><p>a&#150;b <input type=submit value="Send now"><noscript>x</noscript></p>' > one.html
printf '<p></p>' > empty.html
printf '<ul><li>x<li>y</ul>' > two.htm
"$tool" one.html empty.html two.htm > out.bin
printf 'Title\na\342\200\223b Send now\0\0x\ny' | cmp -s - out.bin || { echo "unexpected text:"; od -c out.bin; exit 1; }

status=0
"$tool" missing.html two.htm > out.bin 2> err.txt || status=$?
test "$status" = 1
grep -q "missing.html" err.txt
printf '\0x\ny' | cmp -s - out.bin
