#!/bin/sh
# The demo's mail tool: a check that fails is named again at the end on standard error, so that
# a script that stops on its exit status says which check it was.
set -eu
bin=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir"
mkdir -p data servers/Mail1/mail
echo "CN=Mail1/O=Acme" > servers/Mail1/server.name
cat > PENDREL.INI <<'END'
[Pendrel]
Directory=data
ServersDirectory=servers
UserName=Alice Demo/Sales/Acme
KeyFileName=alice.id
MailFile=mail/alice.qsf
MailServer=CN=Mail1/O=Acme
END
export PENDREL_INI="$dir/PENDREL.INI"
"$bin/wyidfile" create --user "Alice Demo/Sales/Acme" --file data/alice.id --no-password > /dev/null
"$bin/wynames" "$PENDREL_INI" > /dev/null
cat > SERVER.INI <<'END'
[Pendrel]
Directory=data
ServersDirectory=servers
UserName=CN=Mail1/O=Acme
MailServer=CN=Mail1/O=Acme
END
"$bin/wymaildemo" serve SERVER.INI > /dev/null
"$bin/wymaildemo" make "$PENDREL_INI" --messages 3 > /dev/null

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
