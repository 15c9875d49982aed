#!/bin/sh
# "HotSync your own mail" (docs/hotsync.md) with the installed package alone: the configuration of
# step 1 (its very text, which names no filter), the installed tools for steps 2 to 8, a mail database of the
# user's own (`wymaildemo prepare` and own_mail, not the demo's mail), the custom-folder pass
# turned off, and a HotSync that brings the messages to an empty handheld, unread; then a message
# read on the handheld and one sent from it reach the desktop.
# Arguments: the installed prefix, the own_mail program built against it.
set -eu
prefix=$1
own_mail=$2
. "$(cd "$(dirname "$0")" && pwd)/../tools/mailserver.sh"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir"
unset PENDREL_MODULE_PATH PENDREL_REGISTRY QSFNOTIF_DIR
PATH="$prefix/bin:$PATH"

cat > PENDREL.INI <<'END'
[Pendrel]
Directory=data
ServersDirectory=servers
UserName=Alice Demo/Sales/Acme
KeyFileName=alice.id
MailFile=mail/alice.qsf
MailServer=CN=Mail1/O=Acme
END
mkdir -p data servers/Mail1/mail
echo "CN=Mail1/O=Acme" > servers/Mail1/server.name
export PENDREL_INI="$dir/PENDREL.INI"
wyidfile create --user "Alice Demo/Sales/Acme" --file data/alice.id --no-password > /dev/null
wynames "$PENDREL_INI" > /dev/null
wymaildemo prepare "$PENDREL_INI" > /dev/null
# The mail server's "mail.box" is the server's to make: a configuration of its own (step 4).
server_ini
serve ""
"$own_mail" 3 | grep -q "^own_mail: 3 messages in (\$Inbox), 3 unread$"
wypdamap > /dev/null
export PENDREL_REGISTRY="$dir/registry" QSFNOTIF_DIR="$dir"
wyconduitdemo settings "Alice Demo" > /dev/null
# The database has no "Projects", the settings' custom folder: the pass is turned off.
printf 'dialog 131 check 5065 0; click 1\n' > nofolder.txt
hotsync --configure --user "Alice Demo" --script nofolder.txt > /dev/null
mkdir handheld
hotsync --handheld handheld --user "Alice Demo" --folder data/hotsync/AliceDemo/ --create-folder > log1.txt
if grep -q "^2[12]	" log1.txt; then cat log1.txt; exit 1; fi
wyconduitdemo summary handheld > summary.txt
grep -q "^  Inbox       3 records,    0 read" summary.txt

id=$(wyconduitdemo find handheld "Own message 2")
handheld handheld get MailDB "$id" | wyconduitdemo mark-read | handheld handheld change MailDB "$id" -
wyconduitdemo record "From the handheld" "CN=Bob Smith/O=Acme" "Hello Bob" > new.rec
handheld handheld add MailDB Outbox new.rec > /dev/null
hotsync --handheld handheld --user "Alice Demo" --folder data/hotsync/AliceDemo/ > log2.txt
if grep -q "^2[12]	" log2.txt; then cat log2.txt; exit 1; fi
wymaildemo check "$PENDREL_INI" --read "Own message 2" > /dev/null
# What reached "mail.box" only its server reads.
wymaildemo check SERVER.INI --sent "From the handheld" > /dev/null
wymaildemo show "$PENDREL_INI" > show.txt
grep -q "^  (\$Inbox) *3 messages, *2 unread$" show.txt
