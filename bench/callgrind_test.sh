#!/bin/sh
# Runs a benchmark program (at a small size, as its arguments say) whose growth targets are
# counted under callgrind where the processor counts no instructions: with the valgrind on PATH,
# if there is one, each growth target must be judged on the counted instructions; with a
# stand-in valgrind that fails, and with one that ends well but writes no dump, the program must
# say on one line that the run under callgrind failed and why and judge the targets on processor
# time. Each run ends with status 0 or 1, as its verdicts say. Where the processor counts
# instructions for the program no run under callgrind is made: nothing to check.
#   callgrind_test.sh PROGRAM [ARGUMENT...]
dir=$(mktemp -d "${TMPDIR:-/tmp}/wybench-callgrind-test-XXXXXX") || exit 1
trap 'rm -rf "$dir"' EXIT
mkdir "$dir/fails" "$dir/nodump"
printf '#!/bin/sh\necho "valgrind: cannot start" >&2\nexit 1\n' >"$dir/fails/valgrind"
printf '#!/bin/sh\nexit 0\n' >"$dir/nodump/valgrind"
chmod +x "$dir/fails/valgrind" "$dir/nodump/valgrind"
cases="fails:the run under callgrind failed (exit status 1: valgrind: cannot start); judged on processor time
nodump:the run under callgrind failed (no dump was written); judged on processor time"
command -v valgrind >/dev/null && cases="real:judged on instructions counted under callgrind
$cases"
echo "$cases" | while IFS= read -r case; do
    name=${case%%:*}
    line="growth targets: ${case#*:}"
    fail() {
        cat "$dir/out"
        echo "callgrind ($name): $1" >&2
        exit 1
    }
    if [ "$name" = real ]; then PATH="$PATH" "$@" >"$dir/out" 2>&1; else PATH="$dir/$name:$PATH" "$@" >"$dir/out" 2>&1; fi
    status=$?
    grep -q '^growth targets:' "$dir/out" || fail "no line says what the growth targets are judged on"
    if grep -q '^growth targets: judged on instructions counted by the processor' "$dir/out"; then
        echo "the processor counts instructions for the program: no run under callgrind"
        exit 0
    fi
    grep -qF "$line" "$dir/out" || fail "no line \"$line\""
    if [ "$name" = real ]; then
        ! grep -q '(judged on processor time' "$dir/out" || fail "a growth target was judged on processor time"
        grep -q 'callgrind, one round' "$dir/out" || fail "no figure counted under callgrind"
    else
        ! grep -q 'callgrind, one round' "$dir/out" || fail "a figure was taken as counted under callgrind"
        grep -q 'median ratio of [0-9]* rounds: .* -> \(NOT \)\{0,1\}met' "$dir/out" || fail "no target judged on time"
    fi
    [ "$status" -eq 0 ] || [ "$status" -eq 1 ] || fail "exit status $status"
    echo "$name: $(grep '^growth targets:' "$dir/out")"
done
