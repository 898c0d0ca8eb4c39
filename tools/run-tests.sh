#!/usr/bin/env bash
# Builds everything and runs every test (the viewer's and the board programs').
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
build="${QUORVEL_BUILD_DIR:-build}"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" -j "$(nproc)"
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" --timeout 600
