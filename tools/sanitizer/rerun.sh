#!/usr/bin/env bash
# LeakSanitizer checks for leaks when a test process exits, with a tracer thread that stops the
# world. That tracer itself crashes now and then ("Tracer caught signal 11", then "LeakSanitizer
# has encountered a fatal error"): a fault of the tool, not of the test, seen about once in a few
# hundred exits. Such a test is run once more, and only when its output carries both lines, its
# own runner said it passed and nothing else went wrong; the second run's verdict is final.
#
# Sourced by tools/run-tests.sh:
#   ctest_rerunning_tracer_crashes BUILD_DIR [ctest arguments...]
# Run on its own, for one test's recorded output:
#   bash tools/sanitizer/rerun.sh --check OUTPUT_FILE     (exit 0: that output earns a rerun)

# tracer_crash_only FILE: whether one test's output shows nothing wrong but the tracer's crash.
tracer_crash_only() {
    local out="$1"
    [ -f "$out" ] || return 1
    grep -q 'Tracer caught signal' "$out" || return 1
    grep -q 'LeakSanitizer has encountered a fatal error' "$out" || return 1
    # The test's own verdict: GoogleTest's summary says it passed and lists no failure.
    grep -q '^\[  PASSED  \]' "$out" || return 1
    if grep -q '^\[  FAILED  \]' "$out"; then return 1; fi
    # A report of any sanitizer (a leak, a bad access, undefined behaviour) or a deadly signal
    # in the test itself stays red.
    if grep -Eq '==[0-9]+==ERROR: |runtime error: |SUMMARY: [A-Za-z]*Sanitizer|Sanitizer:DEADLYSIGNAL' "$out"; then
        return 1
    fi
    # The tracer crashed exactly once: a second crash in the same output is not a stray fault.
    [ "$(grep -c 'Tracer caught signal' "$out")" -eq 1 ]
}

# junit_test_output JUNIT NAME: the recorded output of test NAME in ctest's JUnit file, unescaped.
junit_test_output() {
    awk -v want="$2" '
        index($0, "<testcase name=\"") {
            s = $0; sub(/.*<testcase name="/, "", s); sub(/".*/, "", s)
            inside = (s == want); next
        }
        inside && /<\/testcase>/ { inside = 0; next }
        inside {
            line = $0
            sub(/^[ \t]*<system-out>/, "", line)
            sub(/<\/system-out>$/, "", line)
            if (line ~ /^[ \t]*<failure message=/) next
            print line
        }' "$1" |
        sed -e 's/&lt;/</g' -e 's/&gt;/>/g' -e 's/&quot;/"/g' -e "s/&apos;/'/g" -e 's/&amp;/\&/g'
}

# ctest_rerunning_tracer_crashes BUILD_DIR [ctest arguments...]: runs ctest; where every failed
# test failed only through the tracer's crash, runs those tests once more and takes that verdict.
ctest_rerunning_tracer_crashes() {
    local dir="$1"
    shift
    local junit
    junit="$(cd "$dir" && pwd)/Testing/sanitizer-results.xml"
    mkdir -p "$(dirname "$junit")"
    rm -f "$junit"
    if ctest --test-dir "$dir" --output-junit "$junit" --test-output-size-failed 4194304 "$@"; then
        return 0
    fi
    local failed="$dir/Testing/Temporary/LastTestsFailed.log"
    [ -s "$failed" ] && [ -s "$junit" ] || return 1
    local output names=() line name verdict=0
    output="$(mktemp)"
    while IFS= read -r line; do
        name="${line#*:}"
        junit_test_output "$junit" "$name" >"$output"
        if ! tracer_crash_only "$output"; then
            verdict=1
            break
        fi
        names+=("$name")
    done <"$failed"
    rm -f "$output"
    if [ "$verdict" -ne 0 ] || [ "${#names[@]}" -eq 0 ]; then
        return 1
    fi
    echo "== LeakSanitizer's tracer crashed at the exit of ${#names[@]} passed test(s); running them once more:"
    printf '==   %s\n' "${names[@]}"
    ctest --test-dir "$dir" --rerun-failed --output-on-failure "$@"
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
    if [ "$#" -eq 2 ] && [ "$1" = "--check" ]; then
        tracer_crash_only "$2"
        exit $?
    fi
    echo "usage: $0 --check OUTPUT_FILE" >&2
    exit 2
fi
