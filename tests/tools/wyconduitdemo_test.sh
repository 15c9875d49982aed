#!/bin/sh
# The demo's record tools on a handheld's mail: `wyconduitdemo find` finds a message by its
# subject as the handheld holds it (a character its set lacks is "?" there), in the desktop's
# spelling too, and names the records it cannot choose between.
# Arguments: the folder of the programs.
set -eu
bin=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir"
mkdir hh
"$bin/handheld" hh create MailDB DATA mail
add() { "$bin/wyconduitdemo" record "$1" "Bob Stone/Sales/Acme" "Body." | "$bin/handheld" hh add MailDB 4 -; }
privet=$(add "Привет Bob")
odin=$(add "Один")
audi=$(add "Ауди")

test "$("$bin/wyconduitdemo" find hh "Привет Bob")" = "$privet"
test "$("$bin/wyconduitdemo" find hh "?????? Bob")" = "$privet"
# In the handheld's spelling the first that holds it is the one; in the desktop's, two subjects
# the handheld shows alike are both named.
test "$("$bin/wyconduitdemo" find hh "????")" = "$odin"
status=0
"$bin/wyconduitdemo" find hh "Один" 2> err.txt || status=$?
test "$status" = 1
grep -q "the mail records $odin, $audi on the handheld all hold the subject \"Один\" as \"????\"" err.txt
status=0
"$bin/wyconduitdemo" find hh "Пока Ann" 2> err.txt || status=$?
test "$status" = 1
grep -q "no mail record on the handheld has the subject \"Пока Ann\"" err.txt
