#!/bin/sh
# Every tool answers --help with its usage on standard output and exit status 0, and names a
# wrong argument (exit status 2); the desktop tools refuse what would leave bad data behind,
# naming the file or setting at fault.
# Arguments: the folder of the programs.
set -eu
bin=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir"
unset PENDREL_REGISTRY PENDREL_INI QSFNOTIF_DIR

for tool in wydemo wynames wypdamap wyidfile wymaildemo wyconduitdemo wyhtmltext hotsync handheld; do
  "$bin/$tool" --help > out.txt 2> err.txt || { echo "$tool --help failed"; exit 1; }
  grep -q "^usage: $tool" out.txt || { echo "$tool --help printed no usage"; exit 1; }
  test ! -s err.txt
done

# tool, arguments (one string, split on blanks), the text that names what is wrong
while IFS='|' read -r tool args text; do
  status=0
  # shellcheck disable=SC2086
  "$bin/$tool" $args > /dev/null 2> err.txt || status=$?
  test "$status" = 2 || { echo "$tool $args: exit status $status"; exit 1; }
  grep -q -- "$text" err.txt || { echo "$tool $args: no \"$text\" in:"; cat err.txt; exit 1; }
  grep -q "^usage: $tool" err.txt || { echo "$tool $args: no usage"; exit 1; }
done <<'CASES'
wydemo|--verbose|unknown option --verbose
wydemo||no configuration file given
wydemo|a.ini b.ini|more than one argument given
wynames|--force a.ini|unknown option --force
wynames||no configuration file given
wypdamap|--out x.qtf|unknown option --out
wypdamap|a.qtf b.qtf|unexpected argument b.qtf
wyidfile|make|unknown command make
wyidfile|create --user Bob --file x.id --colour red|unknown argument --colour
wyidfile|create --user Bob --file|--file needs a value
wymaildemo|send a.ini|unknown command send
wymaildemo|make a.ini --count 3|unknown option --count
wymaildemo|--bogus|unknown option --bogus
wymaildemo|make --bogus|unknown option --bogus
wyconduitdemo|sync|unknown command sync
wyconduitdemo|summary|wrong number of arguments for summary
wyhtmltext||no page given
wyhtmltext|--bogus page.html|unknown option --bogus
wyhtmltext|page.html --filters|--filters needs a value
hotsync|--conduit c.so --speed 3|unknown argument --speed
handheld|dir|no command given
handheld|dir sync|unknown command sync
handheld|--bogus|unknown option --bogus
handheld|dir list --bogus|unknown option --bogus
CASES

# wynames refuses a file that is not a configuration file and one without UserName, and leaves
# a read-only configuration file and the data directory untouched.
expect_refusal() {  # text, then the command
  text=$1
  shift
  status=0
  "$@" > /dev/null 2> err.txt || status=$?
  test "$status" = 1 || { echo "$*: exit status $status"; exit 1; }
  grep -q -- "$text" err.txt || { echo "$*: no \"$text\" in:"; cat err.txt; exit 1; }
}
printf '\211PNG\r\n\032\n\000\000\000\rIHDR\000\000' > garbage.ini
cp garbage.ini garbage.before
expect_refusal "The file is not a configuration file: $dir/garbage.ini" "$bin/wynames" garbage.ini
cmp -s garbage.ini garbage.before

printf '[Pendrel]\nDirectory=data\n' > nouser.ini
mkdir data
expect_refusal "nouser.ini has no UserName entry" "$bin/wynames" nouser.ini
test -z "$(ls data)"

printf '[Pendrel]\nDirectory=data\nUserName=Ann Lee/Acme\n' > readonly.ini
chmod 444 readonly.ini
cp readonly.ini readonly.before
expect_refusal "The file or its folder is read-only: $dir/readonly.ini" "$bin/wynames" readonly.ini
cmp -s readonly.ini readonly.before
test -z "$(ls data)"

expect_refusal "Unable to find the configuration file PENDREL.INI: $dir/missing.ini" "$bin/wynames" missing.ini

# The conduit settings need the registry file and a library folder that exists.
expect_refusal "PENDREL_REGISTRY is not set" "$bin/wyconduitdemo" settings "Ann Lee" "$dir"
export PENDREL_REGISTRY="$dir/registry"
expect_refusal "the library folder $dir/nowhere does not exist" "$bin/wyconduitdemo" settings "Ann Lee" "$dir/nowhere"
test ! -e registry
unset PENDREL_REGISTRY

# A HotSync checks the three variables it needs before it starts, and names each one missing
# with what to set it to.
status=0
"$bin/hotsync" --conduit "$bin/none.so" --handheld hh --user Ann --folder user 2> err.txt || status=$?
test "$status" = 2
grep -q "PENDREL_INI is not set: set it to the mail engine's configuration file PENDREL.INI" err.txt
grep -q "PENDREL_REGISTRY is not set: set it to the registry file" err.txt
grep -q "QSFNOTIF_DIR is not set: set it to the folder where the notification library keeps" err.txt
status=0
PENDREL_INI="$dir/nofile.ini" PENDREL_REGISTRY="$dir/registry" QSFNOTIF_DIR="$dir/nofolder" \
  "$bin/hotsync" --conduit "$bin/none.so" --handheld hh --user Ann --folder user 2> err.txt || status=$?
test "$status" = 2
grep -q "PENDREL_INI names $dir/nofile.ini, which is no file" err.txt
grep -q "QSFNOTIF_DIR names $dir/nofolder, which is no folder" err.txt
if grep -q PENDREL_REGISTRY err.txt; then exit 1; fi
# Without --conduit the HotSync loads the mail conduit beside its libraries.
"$bin/hotsync" --name | grep -q "^Pendrel Mail$"
