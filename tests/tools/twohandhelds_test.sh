#!/bin/sh
# Two handhelds of one user, each synchronised from a desktop of its own (its own registry and
# HotSync user) with the one mail database on the mail server: a draft the first sends from its
# Outbox does not go again when the second, unaware, sends it too. The second's log says so and
# keeps it as a draft there, from where it goes once more when the user sends it again.
# Arguments: the folder of the programs.
set -eu
bin=$1
. "$(dirname "$0")/mailserver.sh"
scratch_folder
demo_mail "$bin"
"$bin/wypdamap" > /dev/null
mkdir hh1 hh2 flag1 flag2
# A HotSync of handheld 1 or 2 on its own desktop; its log in log1.txt or log2.txt.
hotsync_of() {
  PENDREL_REGISTRY="$dir/registry$1" QSFNOTIF_DIR="$dir/flag$1" "$bin/hotsync" --handheld "hh$1" --user "Alice $1" \
    --folder "$dir/data/hotsync/Alice$1/" --create-folder > "log$1.txt" 2> /dev/null
}
for n in 1 2; do
  PENDREL_REGISTRY="$dir/registry$n" QSFNOTIF_DIR="$dir/flag$n" "$bin/wyconduitdemo" settings "Alice $n" > /dev/null
  hotsync_of $n
done
sent() { "$bin/wymaildemo" show SERVER.INI | grep -c "^  \"$draft\" from"; }

draft="Draft: agenda for the offsite"
for n in 1 2; do
  "$bin/handheld" "hh$n" move MailDB "$("$bin/wyconduitdemo" find "hh$n" "$draft")" Outbox
done
hotsync_of 1
test "$(sent)" = 1
hotsync_of 2
grep -q "\"$draft\" was sent from the desktop or from another handheld since the last HotSync" log2.txt
test "$(sent)" = 1
id=$("$bin/wyconduitdemo" find hh2 "$draft")
"$bin/handheld" hh2 show MailDB | grep -q "	id $id	category 4	"
"$bin/handheld" hh2 move MailDB "$id" Outbox
hotsync_of 2
test "$(sent)" = 2
