#!/bin/sh
# Runs a benchmark program (at a small size, as its arguments say) and checks that its exit
# status is the AND of the verdicts it prints: 1 when any target is "NOT met", 0 when every one
# is "met". A run this small may miss a target on any machine, so the verdicts themselves are
# not judged; a run that prints no verdict, or ends otherwise (a usage error, a failure, a
# crash), fails.
#   verdicts_test.sh PROGRAM [ARGUMENT...]
out=$(mktemp "${TMPDIR:-/tmp}/wybench-verdicts-XXXXXX") || exit 1
trap 'rm -f "$out"' EXIT
"$@" >"$out" 2>&1
status=$?
missed=$(grep -Ec '(^|[^[:alnum:]])NOT met([^[:alnum:]]|$)' "$out")
met=$(sed 's/NOT met//g' "$out" | grep -Ec '(^|[^[:alnum:]])met([^[:alnum:]]|$)')
fail() {
    cat "$out"
    echo "verdicts: $1" >&2
    exit 1
}
[ $((missed + met)) -gt 0 ] || fail "no verdict printed; exit status $status"
if [ "$missed" -gt 0 ]; then
    [ "$status" -eq 1 ] || fail "$missed target(s) NOT met, yet exit status $status (expected 1)"
else
    [ "$status" -eq 0 ] || fail "every target ($met) met, yet exit status $status (expected 0)"
fi
grep -E '(^|[^[:alnum:]])(NOT )?met([^[:alnum:]]|$)' "$out"
echo "exit status $status follows the verdicts: $met line(s) met, $missed NOT met"
