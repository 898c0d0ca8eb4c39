#!/usr/bin/env bash
# The program's end while something still runs: the viewer run as its main() runs it and its main
# window closed, 20 times per scenario:
#   grid             a 25-pane grid on a 10 s H.264 recording (29.97 fps, a keyframe every 30
#                    frames), closed at once while the panes open;
#   report           the same, closed right after every pane was asked for its full-size picture
#                    for the report;
#   thumbnails       a card of 30 broken recordings, closed while the list's thumbnails load;
#   thumbnails-slow  the same on a card whose every read takes 40 ms;
#   playing          a 10 s 4K recording playing in the single view.
# Prints every run and, per scenario, the crashes and the worst time from the window's close to the
# process gone (goal: no crash, under 2 s).
#
#   bash tools/program-end.sh [BUILD_DIR] [probe options...]
#     BUILD_DIR   a built tree with the tests (default build); the sanitizer build works too:
#                 bash tools/program-end.sh build-asan
#     options     --runs N (20), --size 1080p|4k|WxH (1080p, the grid's and the report's recording),
#                 --scenarios grid,report,thumbnails,thumbnails-slow,playing (all),
#                 --cards DIR (where the generated cards are kept; default BUILD_DIR/viewer/end-probe)
#
# It builds the probe (quorvel-end-probe) and the video generator in BUILD_DIR first. Under the
# sanitizers, a report stops the run and counts as a crash; leaks are not looked for (the normal
# sanitizer pass does that), so that the time measured is the program's own end.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
shift || true
if [ ! -f "$build/CMakeCache.txt" ]; then
    echo "no configured build in $build (configure it first, as tools/run-tests.sh does)" >&2
    exit 2
fi
cmake --build "$build" -j "${QUORVEL_JOBS:-4}" --target quorvel-end-probe videogen
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
if [ "$(id -u)" -eq 0 ]; then
    # The map's web view cannot run its sandbox as root.
    export QTWEBENGINE_DISABLE_SANDBOX=1
fi
export ASAN_OPTIONS="${ASAN_OPTIONS:-halt_on_error=1:abort_on_error=1:detect_leaks=0:new_delete_type_mismatch=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}"
exec "$build/viewer/quorvel-end-probe" measure "$@"
