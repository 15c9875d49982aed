# Sourced by the tool tests: the folders of a user's mail on the mail server Mail1, with the
# user's configuration file PENDREL.INI and the server's own SERVER.INI, in the current folder.
#   mail_layout USER ID-FILE MAIL-FILE   the data and server folders and both configurations
#   server_ini                           the server's configuration alone
#   serve BIN-OR-EMPTY                   the server makes its "mail.box" (wymaildemo serve);
#                                        an empty argument takes wymaildemo from PATH
#   scratch_folder                       a new temporary folder, removed when the test ends, made
#                                        the current one and named in $dir
#   demo_mail BIN                        Alice's desktop with the demo's mail: both configurations
#                                        (PENDREL_INI exported), her ID file and address book,
#                                        the server's "mail.box", and the mail of 3 inbox messages
mail_layout() {
  mkdir -p data servers/Mail1/mail
  echo "CN=Mail1/O=Acme" > servers/Mail1/server.name
  cat > PENDREL.INI <<INI
[Pendrel]
Directory=data
ServersDirectory=servers
UserName=$1
KeyFileName=$2
MailFile=$3
MailServer=CN=Mail1/O=Acme
INI
  server_ini
}

server_ini() {
  cat > SERVER.INI <<INI
[Pendrel]
Directory=data
ServersDirectory=servers
UserName=CN=Mail1/O=Acme
MailServer=CN=Mail1/O=Acme
INI
}

serve() {
  "${1:+$1/}wymaildemo" serve SERVER.INI > /dev/null
}

scratch_folder() {
  dir=$(mktemp -d)
  trap 'rm -rf "$dir"' EXIT
  cd "$dir"
}

demo_mail() {
  mail_layout "Alice Demo/Sales/Acme" alice.id mail/alice.qsf
  export PENDREL_INI="$PWD/PENDREL.INI"
  "$1/wyidfile" create --user "Alice Demo/Sales/Acme" --file data/alice.id --no-password > /dev/null
  "$1/wynames" "$PENDREL_INI" > /dev/null
  serve "$1"
  "$1/wymaildemo" make "$PENDREL_INI" --messages 3 > /dev/null
}
