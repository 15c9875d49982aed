#!/bin/sh
# The guide's example program runs in a folder of its own and does every step: the view walk
# ends, the imported page is exported again, a body longer than one string is read whole, full
# text finds words of the bodies (with and without their other forms); its messages name what
# they concern.
set -eu
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
"$1" "$dir" > "$dir/out.txt"
grep -q "^replacing first.qsf while it is open: 0x00000229 Database is in use" "$dir/out.txt"
grep -q "^replaced first.qsf once it was closed$" "$dir/out.txt"
grep -q "^documents of priority 1: 2$" "$dir/out.txt"
# The view walk ends, category rows first, documents sorted by subject with their dates.
grep -A5 '^view "By priority":$' "$dir/out.txt" > "$dir/view.txt"
printf '%s\n' 'view "By priority":' '  priority 1' '    Audit visit (due 05/15/2024 09:00:00 AM)' \
  '    Budget for May (due 05/31/2024 09:00:00 AM)' '  priority 3' '    Lunch on Friday (due 05/24/2024 09:00:00 AM)' |
  cmp -s - "$dir/view.txt"
# The imported page comes back as text, without an empty first line.
grep -A6 "the text:$" "$dir/out.txt" | tail -n 6 > "$dir/text.txt"
printf '%s\n' 'The agenda, as the organisers sent it:' 'Agenda for Friday' 'Budget review with the whole team.' \
  'Figures' 'Travel' 'Notes: the shared notes' | cmp -s - "$dir/text.txt"
grep -q '<a href="https://example.com/notes">the shared notes</a>' "$dir/agenda-out.html"
grep -q '^importing missing.html: "File does not exist: missing.html"$' "$dir/out.txt"
grep -q '^a long body: 82093 bytes of text read in 2 parts, all of it$' "$dir/out.txt"
grep -q '^full-text search: "auditors" in 1 document(s), the phrase "whole team" in 1$' "$dir/out.txt"
grep -q '^full-text search: "checked" in 1 document(s) with its word forms, in 0 without$' "$dir/out.txt"
grep -q "^opening missing.qsf: error 1, \"File does not exist: missing.qsf\"$" "$dir/out.txt"
grep -q "^thrown: 0x00000250 Database file already exists: first.qsf$" "$dir/out.txt"
grep -q "^done$" "$dir/out.txt"
