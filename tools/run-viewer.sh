#!/usr/bin/env bash
# Builds the viewer and starts it. Without a display it runs inside a virtual X server
# (xvfb-run). A later start on a tree already built says only what the user needs: where the
# demo card is and how the viewer runs, and the build's output only when something is rebuilt.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
build="${QUORVEL_BUILD_DIR:-build}"
# Configured once: the build re-runs cmake by itself when a CMakeLists.txt changes.
if [ ! -f "$build/CMakeCache.txt" ] || [ ! -f "$build/build.ninja" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
# What the build says when there is nothing to do (its check of the source folders, and that)
# is left out; everything else, a rebuild's progress and any error, is shown as it comes.
cmake --build "$build" -j "$(nproc)" --target quorvel quorvel-datagen videogen 2>&1 \
  | sed -E -e '/^\[[0-9]+\/[0-9]+\] Re-checking globbed directories\.\.\.$/d' -e '/^ninja: no work to do\.$/d'
card="$(bash tools/demo-card.sh "$build" | tail -n 1)"
cat <<EOF

Demo card: $card
  1. In the viewer choose 파일 > 폴더 지정 and pick that folder.
  2. Double-click a row of the list: the recording opens, paused at its first frame.
  3. Press ▶ on the control bar (or Space) to play it.

EOF
if [ "$(id -u)" -eq 0 ] && [ -z "${QTWEBENGINE_DISABLE_SANDBOX:-}" ]; then
  # The map's web view cannot run its sandbox as root.
  export QTWEBENGINE_DISABLE_SANDBOX=1
  echo "Running as root: the map's web view runs without its sandbox (QTWEBENGINE_DISABLE_SANDBOX=1)."
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display: the viewer runs inside a virtual X server (xvfb-run), where nobody can see it."
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$build/viewer/quorvel" "$@"
fi
exec "$build/viewer/quorvel" "$@"
