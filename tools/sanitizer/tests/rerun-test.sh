#!/usr/bin/env bash
# Tests of the sanitizer pass's rerun rule: the recorded outputs in outputs/ (rerun-*.txt earn a
# second run, red-*.txt do not), then whole ctest runs of small made-up suites whose tests crash
# the tracer, fail or pass as told, counting how often each test ran.
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
# shellcheck source=../rerun.sh
source "$here/../rerun.sh"

passed=0
failed=0
check() {
    local what="$1" ok="$2"
    if [ "$ok" = 1 ]; then
        passed=$((passed + 1))
    else
        failed=$((failed + 1))
        echo "FAILED: $what"
    fi
}

# --- the rule on recorded outputs ---
for out in "$here"/outputs/*.txt; do
    name="$(basename "$out" .txt)"
    if bash "$here/../rerun.sh" --check "$out"; then got=rerun; else got=red; fi
    check "$name: judged $got" "$([ "${name%%-*}" = "$got" ] && echo 1 || echo 0)"
done

# --- whole ctest runs ---
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# A test program that behaves as its mode says on each run; every run is counted in a file.
cat >"$work/fake-test.sh" <<'FAKE'
#!/usr/bin/env bash
mode="$1" count_file="$2"
runs=$(( $(cat "$count_file" 2>/dev/null || echo 0) + 1 ))
echo "$runs" >"$count_file"
pass='[==========] 1 test from 1 test suite ran. (3 ms total)
[  PASSED  ] 1 test.'
tracer='==777==Tracer caught signal 11: addr=0x7f0000001000 pc=0x7f0000002000 sp=0x7f0000003000
==777==LeakSanitizer has encountered a fatal error.
==777==HINT: For debugging, try setting environment variable LSAN_OPTIONS=verbosity=1:log_threads=1'
case "$mode" in
    pass) echo "$pass"; exit 0 ;;
    tracer-once) echo "$pass"; if [ "$runs" -eq 1 ]; then echo "$tracer" >&2; exit 134; fi; exit 0 ;;
    tracer-always) echo "$pass"; echo "$tracer" >&2; exit 134 ;;
    fail-and-tracer) echo '[  FAILED  ] A.B (1 ms)'; echo "$tracer" >&2; exit 134 ;;
    leak-and-tracer) echo "$pass"; echo '==777==ERROR: LeakSanitizer: detected memory leaks' >&2
                     echo "$tracer" >&2; exit 134 ;;
esac
exit 3
FAKE

# suite NAME MODE... : a ctest project with one test per mode, named t0, t1, ...
suite() {
    local dir="$work/$1"
    shift
    mkdir -p "$dir"
    {
        echo 'cmake_minimum_required(VERSION 3.25)'
        echo 'project(rerun_suite NONE)'
        echo 'enable_testing()'
        local i=0 mode
        for mode in "$@"; do
            echo "add_test(NAME t$i COMMAND bash \"$work/fake-test.sh\" $mode \"$dir/count$i\")"
            i=$((i + 1))
        done
    } >"$dir/CMakeLists.txt"
    cmake -S "$dir" -B "$dir/build" >/dev/null
}
runs() { cat "$work/$1/count$2" 2>/dev/null || echo 0; }

# run NAME: the verdict (0 green) of the sanitizer pass's ctest call on suite NAME; its output
# is kept in NAME.log.
run() {
    ctest_rerunning_tracer_crashes "$work/$1/build" -j 2 --output-on-failure >"$work/$1.log" 2>&1
}

suite once pass tracer-once
run once
check "a tracer crash after a passed test is green after one rerun" "$([ $? -eq 0 ] && echo 1 || echo 0)"
check "the crashed test ran twice" "$([ "$(runs once 1)" = 2 ] && echo 1 || echo 0)"
check "the passed test ran once" "$([ "$(runs once 0)" = 1 ] && echo 1 || echo 0)"
check "the rerun is printed with the test's name" \
    "$(grep -q "tracer crashed at the exit of 1 passed test" "$work/once.log" && grep -q '^==   t1$' "$work/once.log" && echo 1 || echo 0)"

suite twice tracer-always
run twice
check "a second tracer crash stays red" "$([ $? -ne 0 ] && echo 1 || echo 0)"
check "it ran exactly twice" "$([ "$(runs twice 0)" = 2 ] && echo 1 || echo 0)"

suite failed fail-and-tracer
run failed
check "a failed assertion with a tracer crash stays red" "$([ $? -ne 0 ] && echo 1 || echo 0)"
check "and is not run again" "$([ "$(runs failed 0)" = 1 ] && echo 1 || echo 0)"

suite leak leak-and-tracer
run leak
check "a leak report with a tracer crash stays red" "$([ $? -ne 0 ] && echo 1 || echo 0)"
check "and is not run again" "$([ "$(runs leak 0)" = 1 ] && echo 1 || echo 0)"

suite mixed tracer-once fail-and-tracer
run mixed
check "a real failure beside a tracer crash stays red" "$([ $? -ne 0 ] && echo 1 || echo 0)"
check "nothing is run again" "$([ "$(runs mixed 0)" = 1 ] && [ "$(runs mixed 1)" = 1 ] && echo 1 || echo 0)"

suite green pass pass
run green
check "a green suite is green" "$([ $? -eq 0 ] && echo 1 || echo 0)"
check "and runs each test once, without a rerun line" \
    "$([ "$(runs green 0)" = 1 ] && ! grep -q 'once more' "$work/green.log" && echo 1 || echo 0)"

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
