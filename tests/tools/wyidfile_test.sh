#!/bin/sh
# The first-ID tool: makes an ID file once, in the user's canonical name, readable by its owner
# only, with a password from the environment when asked; never replaces an existing file.
set -eu
tool=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir"
dir=$(pwd -P)

"$tool" create --user "Alice Demo/Sales/Acme" --file alice.id > out.txt
grep -q "^Created the ID file $dir/alice.id for CN=Alice Demo/OU=Sales/O=Acme$" out.txt
test "$(stat -c %a alice.id)" = 600
cp alice.id before.id

status=0
"$tool" create --user "Bob/Acme" --file alice.id 2> err.txt || status=$?
test "$status" = 1
grep -q "An ID file already exists at that path: $dir/alice.id" err.txt
cmp -s alice.id before.id

SECRET=pw "$tool" create --user Bob --file bob.id --password-from-env SECRET | grep -q "(with a password)$"

status=0
"$tool" create --user Bob --file c.id --password-from-env WYIDFILE_TEST_UNSET 2> /dev/null || status=$?
test "$status" = 2
test ! -e c.id
status=0
"$tool" create --file d.id 2> /dev/null || status=$?
test "$status" = 2
