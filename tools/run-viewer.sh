#!/usr/bin/env bash
# Builds the viewer and starts it. Without a display it runs inside a virtual X server
# (xvfb-run).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
build="${QUORVEL_BUILD_DIR:-build}"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" -j "$(nproc)" --target quorvel
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$build/viewer/quorvel" "$@"
fi
exec "$build/viewer/quorvel" "$@"
