# Sourced by the tool tests: the folders of a user's mail on the mail server Mail1, with the
# user's configuration file PENDREL.INI and the server's own SERVER.INI, in the current folder.
#   mail_layout USER ID-FILE MAIL-FILE   the data and server folders and both configurations
#   server_ini                           the server's configuration alone
#   serve BIN-OR-EMPTY                   the server makes its "mail.box" (wymaildemo serve);
#                                        an empty argument takes wymaildemo from PATH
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
