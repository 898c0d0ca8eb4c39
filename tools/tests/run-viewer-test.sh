#!/usr/bin/env bash
# Tests of tools/run-viewer.sh, run on a small stand-in of the repository: the script and the
# demo-card script themselves, an install step with nothing to install, and a CMake project whose
# three targets make stand-ins of the viewer and of the two generators the demo card needs. A
# first start configures, builds and makes the card; a later start on a tree already built prints
# only what the user needs; a change is rebuilt with the build's output shown; a failed build
# stops the start and says why.
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
tools="$(dirname "$here")"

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
has() { grep -qF -- "$2" "$1" && echo 1 || echo 0; }
lacks() { grep -qF -- "$2" "$1" && echo 0 || echo 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
repo="$work/repo"
mkdir -p "$repo/tools" "$repo/standin" "$work/home"
cp "$tools/run-viewer.sh" "$tools/demo-card.sh" "$repo/tools/"
printf '#!/usr/bin/env bash\nexit 0\n' >"$repo/tools/install-deps.sh"

# viewer VERSION: the stand-in viewer, which says it started and with what.
viewer() {
    printf '#!/usr/bin/env bash\necho "viewer %s started: $*"\n' "$1" >"$repo/standin/quorvel"
    chmod +x "$repo/standin/quorvel"
}
viewer v1
# The data generator's demo mode prints the videos to make; the video generator makes each.
cat >"$repo/standin/quorvel-datagen" <<'EOF'
#!/usr/bin/env bash
mkdir -p "$2" && echo "$2/a.avi" && echo "$2/b.mp4"
EOF
cat >"$repo/standin/videogen" <<'EOF'
#!/usr/bin/env bash
while [ $# -gt 0 ]; do [ "$1" = --out ] && : >"$2"; shift; done
echo "videogen: made a video"
EOF
chmod +x "$repo/standin/"*
# Like the real project: configure output of its own, and source globs checked at every build.
cat >"$repo/CMakeLists.txt" <<'EOF'
cmake_minimum_required(VERSION 3.25)
project(standin NONE)
message(STATUS "Could NOT find XKB (missing: XKB_LIBRARY XKB_INCLUDE_DIR)")
file(GLOB standins CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/standin/*")
function(standin target folder)
  set(made "${CMAKE_BINARY_DIR}/${folder}/${target}")
  add_custom_command(OUTPUT "${made}"
    COMMAND "${CMAKE_COMMAND}" -E copy "${CMAKE_SOURCE_DIR}/standin/${target}" "${made}"
    DEPENDS "${CMAKE_SOURCE_DIR}/standin/${target}" COMMENT "Making ${target}")
  add_custom_target(${target} ALL DEPENDS "${made}")
endfunction()
standin(quorvel viewer)
standin(quorvel-datagen tools/datagen)
standin(videogen tools/videogen)
EOF

# start NAME: one start of the script, with a display (so no virtual X server) and the sandbox
# variable unset as in a user's shell; its output in NAME.log, its exit code in NAME.code.
start() {
    (cd "$work" && env -u QTWEBENGINE_DISABLE_SANDBOX DISPLAY=:standin HOME="$work/home" \
        QUORVEL_DEMO_CARD="$work/card" timeout 300 bash "$repo/tools/run-viewer.sh" --some-flag \
        >"$work/$1.log" 2>&1)
    echo $? >"$work/$1.code"
}
code() { cat "$work/$1.code"; }

# --- a first start on a fresh tree ---
start first
check "first start succeeds" "$([ "$(code first)" = 0 ] && echo 1 || echo 0)"
check "first start configures" "$(has "$work/first.log" "Could NOT find XKB")"
check "first start builds" "$(has "$work/first.log" "Making quorvel")"
check "first start makes the demo card" "$([ -f "$work/card/.complete" ] && [ -f "$work/card/a.avi" ] && echo 1 || echo 0)"
check "first start says where the card is" "$(has "$work/first.log" "Demo card: $work/card")"
check "first start runs the viewer with its arguments" "$(has "$work/first.log" "viewer v1 started: --some-flag")"

# What a user needs to read: the card's block onward (from the empty line before it).
needed="$work/needed.txt"
awk '/^Demo card: /{found=1} found' "$work/first.log" >"$needed.tail"
{ echo; cat "$needed.tail"; } >"$needed"
if [ "$(id -u)" -eq 0 ]; then
    check "as root the sandbox line is said" "$(has "$needed" "Running as root")"
fi

# --- a later start: nothing but what the user needs ---
start second
check "second start succeeds" "$([ "$(code second)" = 0 ] && echo 1 || echo 0)"
if diff -u "$needed" "$work/second.log" >"$work/second.diff"; then
    check "second start prints only what the user needs" 1
else
    check "second start prints only what the user needs" 0
    cat "$work/second.diff"
fi
check "second start prints no build output" "$(lacks "$work/second.log" "ninja")"

# --- a changed source: rebuilt, and the build is shown; not configured again ---
viewer v2
start changed
check "a changed source is rebuilt and shown" "$(has "$work/changed.log" "Making quorvel")"
check "the rebuilt viewer runs" "$(has "$work/changed.log" "viewer v2 started: --some-flag")"
check "a changed source is not configured again" "$(lacks "$work/changed.log" "Could NOT find XKB")"
start again
check "after the rebuild a start is quiet again" "$(diff -q <(sed 's/viewer v1/viewer v2/' "$needed") "$work/again.log" >/dev/null && echo 1 || echo 0)"

# --- a changed CMakeLists.txt: the build configures again by itself ---
echo 'message(STATUS "Stand-in project changed")' >>"$repo/CMakeLists.txt"
start reconfigured
check "a changed CMakeLists.txt is configured again" "$(has "$work/reconfigured.log" "Stand-in project changed")"
check "and the viewer still starts" "$(has "$work/reconfigured.log" "viewer v2 started")"

# --- a failed build: the start stops and says why ---
rm "$repo/standin/quorvel"
start broken
check "a failed build fails the start" "$([ "$(code broken)" != 0 ] && echo 1 || echo 0)"
check "a failed build says why" "$(has "$work/broken.log" "standin/quorvel")"
check "a failed build starts no viewer" "$(lacks "$work/broken.log" "started:")"

echo "run-viewer.sh: $passed checks passed, $failed failed"
[ "$failed" -eq 0 ]
