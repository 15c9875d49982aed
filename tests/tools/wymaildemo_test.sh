#!/bin/sh
# The demo's mail tool: a check that fails is named again at the end on standard error, so that
# a script that stops on its exit status says which check it was.
set -eu
bin=$1
. "$(dirname "$0")/mailserver.sh"
scratch_folder
demo_mail "$bin"

"$bin/wymaildemo" check "$PENDREL_INI" > out.txt 2> err.txt
test ! -s err.txt

status=0
"$bin/wymaildemo" check "$PENDREL_INI" --gone "Never written" --read "Never written" > out.txt 2> err.txt || status=$?
test "$status" = 1
grep -q '^  FAILED "Never written" is marked read$' out.txt
grep -q '^wymaildemo check: failed: "Never written" is marked read$' err.txt
grep -q '^wymaildemo check: 1 of 4 checks failed$' err.txt

# What reached "mail.box" only its server reads.
status=0
"$bin/wymaildemo" check SERVER.INI --sent "Never written" > out.txt 2> err.txt || status=$?
test "$status" = 1
grep -q '^wymaildemo check: failed: "Never written" reached mail.box$' err.txt
grep -q '^wymaildemo check: 1 of 2 checks failed$' err.txt

# A message the user sent is there, yet the user may not read "mail.box": the user's check and
# show say so, and only the server's answer whether it reached it.
"$bin/wydemo" "$PENDREL_INI" > /dev/null
"$bin/wymaildemo" check SERVER.INI --sent "Quarterly report draft" > out.txt
grep -q '^  ok     "Quarterly report draft" reached mail.box$' out.txt
status=0
"$bin/wymaildemo" check "$PENDREL_INI" --sent "Quarterly report draft" > out.txt 2> err.txt || status=$?
test "$status" = 1
if grep -q FAILED out.txt; then cat out.txt; exit 1; fi
grep -q '^  cannot check "Quarterly report draft" reached mail.box: only the mail server reads mail.box' out.txt
grep -q '^wymaildemo check: not made: "Quarterly report draft" reached mail.box (only the mail server' err.txt
"$bin/wymaildemo" show "$PENDREL_INI" > out.txt
grep -q '^messages in CN=Mail1/O=Acme!!mail.box: only the mail server reads them' out.txt
"$bin/wymaildemo" show SERVER.INI > out.txt
grep -q '^  "Quarterly report draft" from ' out.txt
