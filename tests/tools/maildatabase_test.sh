#!/bin/sh
# A mail database of the user's own for the HotSync: `wynames` says when it adds the Location,
# `wymaildemo prepare` makes the database ready without adding mail (only what is missing, so
# a second run changes nothing), and `wymaildemo make` says when it adds the demo's mail beside
# documents of the user's own.
# Arguments: the folder of the programs.
set -eu
bin=$1
. "$(dirname "$0")/mailserver.sh"
scratch_folder
mail_layout "Ann Lee/Acme" ann.id mail/ann.qsf
"$bin/wyidfile" create --user "Ann Lee/Acme" --file data/ann.id --no-password > /dev/null
"$bin/wynames" PENDREL.INI > out.txt
grep -q "^wynames: added Location=Office to PENDREL.INI" out.txt
grep -q "^Location=Office" PENDREL.INI
"$bin/wynames" PENDREL.INI > out.txt
if grep -q "added Location" out.txt; then echo "wynames added the Location twice"; exit 1; fi

"$bin/wymaildemo" prepare PENDREL.INI > out.txt
grep -q "(0 documents, kept as they are)" out.txt
grep -q "^ready for the HotSync: the folders" out.txt
"$bin/wymaildemo" prepare PENDREL.INI > out.txt
"$bin/wymaildemo" show PENDREL.INI > show.txt
# The mail server's mail.box is the server's to make, as a server has it, before any mail is
# sent to it: prepare names it while it is missing.
grep -q 'the mail server has no "mail.box" yet' out.txt
serve "$bin"
"$bin/wymaildemo" check PENDREL.INI | grep -q "^  ok     mail.box takes deposits from anyone"
for folder in '($Inbox)' '($Drafts)' '($Trash)'; do grep -qF "$folder" show.txt; done
# The sample program leaves mail of its own in the database: the demo's goes beside it, and says so.
"$bin/wydemo" PENDREL.INI > /dev/null
"$bin/wymaildemo" make PENDREL.INI --messages 3 > out.txt
grep -q "documents that are not the demo's: they are kept, and the demo's mail is added beside them" out.txt
