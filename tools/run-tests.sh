#!/usr/bin/env bash
# Builds everything and runs every test (the viewer's and the board programs'); then the same
# suite built a second time with AddressSanitizer and UndefinedBehaviorSanitizer, where any report
# fails the run; then a short run of every fuzz target.
#
#   QUORVEL_SANITIZE=0          only the normal pass (quick local runs)
#   QUORVEL_FUZZ=0              no fuzzing (the sanitizer pass still runs)
#   QUORVEL_FUZZ_SECONDS=n      run time of each fuzz target (default 30)
#   QUORVEL_SANITIZE_EXCLUDE=re ctest regular expression of tests left out of the sanitizer pass
#   QUORVEL_SANITIZE_WEB=1      also run the web-engine test binaries under the sanitizers on a
#                               machine with fewer than four cores
#   QUORVEL_JOBS=n              parallel build and test jobs (default: all cores)
#   QUORVEL_BUILD_DIR, QUORVEL_ASAN_BUILD_DIR, QUORVEL_FUZZ_BUILD_DIR   build folders
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
jobs="${QUORVEL_JOBS:-$(nproc)}"

phase_start=$SECONDS
phase() {
    echo "== $1 (after $((SECONDS - phase_start)) s)"
}

# --- normal pass ---
phase "build"
build="${QUORVEL_BUILD_DIR:-build}"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" -j "$jobs"
phase "tests"
ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 600

if [ "${QUORVEL_SANITIZE:-1}" = "0" ]; then
    phase "done (sanitizer pass and fuzzing skipped: QUORVEL_SANITIZE=0)"
    exit 0
fi

# --- sanitizer pass ---
# The armel cross-build and its qemu runs are left out: the cross compiler builds without
# sanitizers, and the host test drivers those runs use are already covered by the board.* tests.
exclude="${QUORVEL_SANITIZE_EXCLUDE:-^board\.armel\.}"
phase "sanitizer build"
asan="${QUORVEL_ASAN_BUILD_DIR:-build-asan}"
cmake -S . -B "$asan" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUORVEL_SANITIZE=ON -DQUORVEL_BUILD_BENCH=OFF
cmake --build "$asan" -j "$jobs"

# Known noise of libraries outside this project, by name; a report anywhere else fails the run.
# GLib allocates the first block of its quark table in its library constructor and drops it
# when the table grows. GLib has no frame pointers, so only the full unwinder sees that stack
# (it costs about a tenth more test time).
suppressions="$(cd "$asan" && pwd)/lsan-suppressions.txt"
cat >"$suppressions" <<'EOF'
leak:_dl_init
EOF
export ASAN_OPTIONS="halt_on_error=1:abort_on_error=1:detect_leaks=1:check_initialization_order=1:fast_unwind_on_malloc=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export LSAN_OPTIONS="suppressions=$suppressions:print_suppressions=0"
phase "sanitizer tests"
# A test whose only fault is LeakSanitizer's own tracer crashing at its exit runs once more.
source tools/sanitizer/rerun.sh
# The test binaries that host the map's web engine (the views' and the shell's, whose main frame
# holds the map view) run apart: the browser engine inside Qt WebEngine frees some of its own
# objects through a base of another size and keeps some allocations to the end, so for those
# two binaries only that check is off and the engine's and fontconfig's leaks are not counted.
web_engine_labels='^(views|shell)$'
ctest_rerunning_tracer_crashes "$asan" --output-on-failure -j "$jobs" --timeout 900 -E "$exclude" -LE "$web_engine_labels"
# On a machine with fewer than four cores those two binaries (a few minutes of browser start-ups
# under the sanitizers) are left to the normal pass, so that the whole run stays within bounds.
if [ "$jobs" -ge 4 ] || [ "${QUORVEL_SANITIZE_WEB:-0}" = "1" ]; then
    printf 'leak:libQt6WebEngineCore.so\nleak:libfontconfig.so\n' >>"$suppressions"
    ASAN_OPTIONS="$ASAN_OPTIONS:new_delete_type_mismatch=0" \
        ctest_rerunning_tracer_crashes "$asan" --output-on-failure -j "$jobs" --timeout 900 -E "$exclude" -L "$web_engine_labels"
else
    phase "sanitizer pass leaves out the views and shell tests on $jobs cores (QUORVEL_SANITIZE_WEB=1 runs them)"
fi

if [ "${QUORVEL_FUZZ:-1}" = "0" ]; then
    phase "done (fuzzing skipped: QUORVEL_FUZZ=0)"
    exit 0
fi

# --- fuzzing ---
# libFuzzer comes with clang; each target runs on a copy of its committed seeds, so the tree
# stays clean, and a finding is kept in the build folder to replay.
phase "fuzz build"
fuzz="${QUORVEL_FUZZ_BUILD_DIR:-build-fuzz}"
CC=clang CXX=clang++ cmake -S . -B "$fuzz" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVEL_FUZZ=ON \
    -DQUORVEL_BUILD_BENCH=OFF -DQUORVEL_BUILD_BOARD=OFF
cmake --build "$fuzz" -j "$jobs" --target fuzzers
seconds="${QUORVEL_FUZZ_SECONDS:-30}"
# The sanitizers' defaults (with the quick unwinder) suit fuzzing; libFuzzer reports on its own.
unset ASAN_OPTIONS LSAN_OPTIONS
while read -r binary seeds; do
    name="$(basename "$binary")"
    phase "fuzzing $name for $seconds s"
    work="$fuzz/fuzz/work/$name"
    findings="$fuzz/fuzz/findings"
    rm -rf "$work"
    mkdir -p "$work" "$findings"
    "$binary" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
        -artifact_prefix="$findings/$name-" "$work" "$seeds"
done <"$fuzz/fuzz/fuzzers.txt"
phase "done"
