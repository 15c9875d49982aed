#!/bin/sh
# The first-ID tool: makes an ID file once, in the user's canonical name, readable by its owner
# only, with a password from the environment (one a prompt can give), or without one only when
# asked; never replaces an existing file; a missing folder is named as such.
set -eu
tool=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir"
dir=$(pwd -P)

"$tool" create --user "Alice Demo/Sales/Acme" --file alice.id --no-password > out.txt
grep -q "^Created the ID file $dir/alice.id for CN=Alice Demo/OU=Sales/O=Acme (without a password" out.txt
test "$(stat -c %a alice.id)" = 600
cp alice.id before.id

status=0
"$tool" create --user "Bob/Acme" --file alice.id --no-password 2> err.txt || status=$?
test "$status" = 1
grep -q "^wyidfile: 0x190E An ID file already exists at that path: $dir/alice.id$" err.txt
cmp -s alice.id before.id

SECRET=pw "$tool" create --user Bob --file bob.id --password-from-env SECRET | grep -q "(with a password)$"

status=0
"$tool" create --user Bob --file c.id --password-from-env WYIDFILE_TEST_UNSET 2> /dev/null || status=$?
test "$status" = 2
test ! -e c.id
status=0
"$tool" create --file d.id --no-password 2> err.txt || status=$?
test "$status" = 2
grep -q "^wyidfile: --user NAME is missing$" err.txt

# No password, or an empty one, makes nothing unless an unprotected file is asked for.
status=0
"$tool" create --user Bob --file e.id 2> err.txt || status=$?
test "$status" = 2
grep -q "or --no-password for an unprotected file" err.txt
status=0
EMPTY= "$tool" create --user Bob --file e.id --password-from-env EMPTY 2> err.txt || status=$?
test "$status" = 2
grep -q "EMPTY holds an empty password" err.txt
test ! -e e.id

# A folder that does not exist is named as the problem, not the file being made.
status=0
"$tool" create --user Bob --file nowhere/f.id --no-password 2> err.txt || status=$?
test "$status" = 1
grep -q "^wyidfile: 0x011A The folder for the file does not exist: $dir/nowhere/f.id$" err.txt

# A password longer than the HotSync's prompt can give (1,023 bytes) would leave a file that the
# prompt could not open: refused, and nothing is made.
LONG=$(head -c 1024 /dev/zero | tr '\0' p)
export LONG
status=0
"$tool" create --user Bob --file g.id --password-from-env LONG 2> err.txt || status=$?
test "$status" = 1
grep -q "^wyidfile: 0x1917 The password is longer than a password prompt can give" err.txt
test ! -e g.id
