#!/bin/sh
# Runs a benchmark program (at a small size, as its arguments say) with a valgrind on PATH that
# fails, and with one that ends well but writes no dump: each time the program must say on one
# line that the run under callgrind failed and why, judge its growth targets on processor time
# (no figure counted under callgrind) and end with status 0 or 1, as its verdicts say. Where the
# processor counts instructions for the program no run under callgrind is made: nothing to check.
#   callgrind_fallback_test.sh PROGRAM [ARGUMENT...]
dir=$(mktemp -d "${TMPDIR:-/tmp}/wybench-callgrind-test-XXXXXX") || exit 1
trap 'rm -rf "$dir"' EXIT
mkdir "$dir/fails" "$dir/nodump"
printf '#!/bin/sh\necho "valgrind: cannot start" >&2\nexit 1\n' >"$dir/fails/valgrind"
printf '#!/bin/sh\nexit 0\n' >"$dir/nodump/valgrind"
chmod +x "$dir/fails/valgrind" "$dir/nodump/valgrind"
for case in "fails:exit status 1: valgrind: cannot start" "nodump:no dump was written"; do
    name=${case%%:*}
    reason=${case#*:}
    PATH="$dir/$name:$PATH" "$@" >"$dir/out" 2>&1
    status=$?
    fail() {
        cat "$dir/out"
        echo "callgrind fallback ($name): $1" >&2
        exit 1
    }
    grep -q '^growth targets:' "$dir/out" || fail "no line says what the growth targets are judged on"
    if grep -q '^growth targets: judged on instructions counted by the processor' "$dir/out"; then
        echo "the processor counts instructions for the program: no run under callgrind"
        exit 0
    fi
    grep -qF "growth targets: the run under callgrind failed ($reason); judged on processor time" "$dir/out" ||
        fail "no line says why the run under callgrind failed"
    ! grep -q 'callgrind, one round' "$dir/out" || fail "a figure was taken as counted under callgrind"
    grep -q 'median ratio of [0-9]* rounds: .* -> \(NOT \)\{0,1\}met' "$dir/out" || fail "no target judged on time"
    [ "$status" -eq 0 ] || [ "$status" -eq 1 ] || fail "exit status $status"
    echo "$name: $(grep '^growth targets:' "$dir/out")"
done
