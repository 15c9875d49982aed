#!/bin/sh
# The handheld tool and the HotSync driver program: a handheld user's changes land in the
# handheld's files, and a HotSync with a conduit prints its log; bad input is refused.
set -eu
handheld=$1
hotsync=$2
conduit=$3
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir"
mkdir hh user
export PENDREL_REGISTRY="$dir/registry"
# The other two variables a HotSync needs (the fixture conduit reads neither).
touch PENDREL.INI
export PENDREL_INI="$dir/PENDREL.INI" QSFNOTIF_DIR="$dir"

"$handheld" hh create FixtureDB DATA mail
id=$(printf 'outgoing' | "$handheld" hh add FixtureDB 1 -)
test "$id" = 1
test "$("$handheld" hh get FixtureDB 1)" = outgoing
"$handheld" hh move FixtureDB 1 4
"$handheld" hh rename-category FixtureDB 4 Draft
"$handheld" hh show FixtureDB | grep -q "^0	id 1	category 4	dirty	8 bytes	outgoing$"
"$handheld" hh categories FixtureDB | grep -q "^4	id 1	renamed	Draft$"
"$handheld" hh delete FixtureDB 1 --archive
"$handheld" hh show FixtureDB | grep -q "deleted dirty archived	8 bytes	outgoing$"
"$handheld" hh list | grep -q "^FixtureDB	DATA	mail	1 records$"

# Text crosses in the terminal's encoding; the handheld keeps Windows-1252, and a character it
# lacks becomes "?". A terminal without those characters sees the bytes.
"$handheld" hh create TextDB DATA memo
LC_ALL=C.UTF-8 "$handheld" hh rename-category TextDB 5 "Café €"
LC_ALL=C.UTF-8 "$handheld" hh categories TextDB | grep -q "^5	id .*	renamed	Café €$"
LC_ALL=C "$handheld" hh categories TextDB | grep -q '^5	id .*	renamed	Caf\\xE9 \\x80$'
id=$(printf 'über ☃' | LC_ALL=C.UTF-8 "$handheld" hh add TextDB 0 - --text)
test "$("$handheld" hh get TextDB "$id" | od -An -tx1 | tr -d ' \n')" = "fc626572203f"
LC_ALL=C.UTF-8 "$handheld" hh show TextDB | grep -q "	6 bytes	über ?$"
printf 'Gr\366\337e' | LC_ALL=C.UTF-8 "$handheld" hh change TextDB "$id" -
LC_ALL=C.UTF-8 "$handheld" hh show TextDB | grep -q "	5 bytes	Größe$"
rm hh/TextDB.pdb

status=0
"$handheld" hh move FixtureDB 9 1 2> err.txt || status=$?
test "$status" = 1
grep -q "no record 9 in FixtureDB" err.txt
status=0
"$handheld" hh get FixtureDB 9 2> err.txt || status=$?
test "$status" = 1
grep -q "no record 9 in FixtureDB" err.txt
status=0
"$handheld" hh show ../etc 2> /dev/null || status=$?
test "$status" = 1

# A database file another tool left readable by others is the owner's alone once a HotSync
# writes it.
chmod 644 hh/FixtureDB.pdb
printf 'messagebox no\n' > script.txt
"$hotsync" --conduit "$conduit" --handheld hh --user Ann --folder user --script script.txt --earlier-line "Other: done" \
  --command-line -v --type fast > log.txt
head -n 1 log.txt | grep -q "^-1	Other: done$"
# The conduit is given the user's folder whole: a relative one is read against this folder.
sed -n 3p log.txt | grep -q "^-1	type 0 folder $PWD/user/ user Ann "
grep -q "^-1	wrote record 2 status 0$" log.txt
grep -q "^-1	answer 7$" log.txt
grep -q "^-1	verbose$" log.txt
tail -n 1 log.txt | grep -q "^20	Fixture$"
# The HotSync's write is in the database's file when it ends, which holds the whole database in
# the public format for other handheld tools: no journal lies beside it, and `fold` (for the
# journal of a HotSync killed part-way) finds nothing to do.
test ! -e hh/FixtureDB.pdb-journal
test "$(stat -c %a hh/FixtureDB.pdb)" = 600
"$handheld" hh show FixtureDB | grep -q "^1	id 2	"
before=$("$handheld" hh show FixtureDB)
"$handheld" hh fold
test "$("$handheld" hh show FixtureDB)" = "$before"
"$hotsync" --conduit "$conduit" --name | grep -q "^Pendrel Mail$"

status=0
"$hotsync" --conduit "$conduit" --handheld hh --user Ann --folder user --type sideways 2> /dev/null || status=$?
test "$status" = 2
status=0
printf 'dialog x\n' > bad.txt
"$hotsync" --conduit "$conduit" --handheld hh --user Ann --folder user --script bad.txt 2> err.txt || status=$?
test "$status" = 2
grep -q "line 1: dialog needs a template number" err.txt
status=0
"$hotsync" --conduit "$dir/none.so" --name 2> /dev/null || status=$?
test "$status" = 2

# While a HotSync holds the handheld folder or the user's folder, a second HotSync and the
# handheld tool's changes are refused with a clear message; reading goes on.
status=0
flock -n hh "$hotsync" --conduit "$conduit" --handheld hh --user Ann --folder user > log.txt 2> err.txt || status=$?
test "$status" = 1
grep -q "the handheld folder hh is in use by another HotSync" err.txt
test ! -s log.txt
status=0
flock -n user "$hotsync" --conduit "$conduit" --handheld hh --user Ann --folder user 2> err.txt || status=$?
test "$status" = 1
grep -q "the HotSync user's folder user is in use" err.txt
status=0
printf 'x' | flock -n hh "$handheld" hh add FixtureDB 1 - 2> err.txt || status=$?
test "$status" = 1
grep -q "in use by another HotSync" err.txt
flock -n hh "$handheld" hh list | grep -q "^FixtureDB	"
"$handheld" hh show FixtureDB | grep -q "records"

# The exit status says whether the conduit reported a success; a missing folder is refused
# unless the user's folder is to be made.
status=0
"$hotsync" --conduit "$conduit" --handheld hh --user Ann --folder user --command-line -fail > log.txt || status=$?
test "$status" = 1
tail -n 1 log.txt | grep -q "^21	Fixture$"
status=0
"$hotsync" --conduit "$conduit" --handheld hh --user Ann --folder mistyped > log.txt 2> err.txt || status=$?
test "$status" = 1
grep -q "the HotSync user's folder mistyped does not exist" err.txt
test ! -e mistyped
status=0
"$hotsync" --conduit "$conduit" --handheld nohh --user Ann --folder user 2> err.txt || status=$?
test "$status" = 1
grep -q "the handheld folder nohh does not exist" err.txt
"$hotsync" --conduit "$conduit" --handheld hh --user Ann --folder newuser --create-folder > log.txt
test -d newuser
tail -n 1 log.txt | grep -q "^20	Fixture$"
# The folders above a user's folder to be made are made too; the user's folder is private.
"$hotsync" --conduit "$conduit" --handheld hh --user Ann --folder data/hotsync/Ann/ --create-folder > log.txt
test "$(stat -c %a data/hotsync/Ann)" = 700
tail -n 1 log.txt | grep -q "^20	Fixture$"
# The handheld notes the user's folder of its HotSync once the conduits keep something there. A
# user's folder made (or found empty) for it while the noted one still holds that (a mistyped
# --folder) is named as made, and the noted one as passed over; going on there, nothing is said.
mkdir kept
touch kept/PdaMap.qsf
"$hotsync" --conduit "$conduit" --handheld hh --user Ann --folder kept > log.txt
test "$(cat hh/.last-hotsync)" = "$PWD/kept/"
"$hotsync" --conduit "$conduit" --handheld hh --user Ann --folder kpet --create-folder > log.txt 2> err.txt
tail -n 1 log.txt | grep -q "^20	Fixture$"
grep -q "^hotsync: made the HotSync user's folder $PWD/kpet/; " err.txt
grep -q "^hotsync: the HotSync user's folder of this handheld's last HotSync, $PWD/kept/, holds what the conduits keep of it .* is passed over: .* --folder $PWD/kept/$" err.txt
"$hotsync" --conduit "$conduit" --handheld hh --user Ann --folder kept > log.txt 2> err.txt
test ! -s err.txt
"$handheld" hh list | grep -vq "last-hotsync"
status=0
touch plainfile
"$hotsync" --conduit "$conduit" --handheld hh --user Ann --folder plainfile/Ann --create-folder 2> err.txt || status=$?
test "$status" = 1
grep -q "cannot make the folder plainfile for the HotSync user's folder plainfile/Ann" err.txt

# A category is given by its number or by its name (letter case aside); a name it does not
# hold is refused with the names it holds.
"$handheld" hh rename-category FixtureDB 2 Outbox
id=$(printf 'by name' | "$handheld" hh add FixtureDB outbox -)
"$handheld" hh show FixtureDB | grep -q "	id $id	category 2	dirty	7 bytes	by name$"
status=0
printf 'x' | "$handheld" hh add FixtureDB Nowhere - 2> err.txt || status=$?
test "$status" = 1
grep -q 'no category "Nowhere" in FixtureDB (its categories: .*2 Outbox' err.txt
