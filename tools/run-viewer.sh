#!/usr/bin/env bash
# Builds the viewer and starts it. Without a display it runs inside a virtual X server
# (xvfb-run).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
build="${QUORVEL_BUILD_DIR:-build}"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" -j "$(nproc)" --target quorvel quorvel-datagen videogen
card="$(bash tools/demo-card.sh "$build" | tail -n 1)"
echo "Demo card: $card  (choose it with 파일 > 폴더 지정)"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$build/viewer/quorvel" "$@"
fi
exec "$build/viewer/quorvel" "$@"
