#!/usr/bin/env bash
# Makes the pictures the README shows, under a virtual X server: the viewer with the demo card,
# the map pane fitted to the route, the report's print preview and the first page of the
# report's PDF. Usage: screenshots.sh [<build folder>] [<output folder>] (defaults: build, docs)
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
out="${2:-docs}"
cmake --build "$build" -j 3 --target skindemo quorvel-datagen videogen
card="$(bash tools/demo-card.sh "$build" | tail -n 1)"
shots="$(mktemp -d)"
trap 'rm -rf "$shots"' EXIT
if [ "$(id -u)" -eq 0 ] && [ -z "${QTWEBENGINE_DISABLE_SANDBOX:-}" ]; then
  # The map's web view cannot run its sandbox as root.
  export QTWEBENGINE_DISABLE_SANDBOX=1
fi
QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x1024x24" "$build/tools/skindemo/skindemo" "$shots" "$card"
pdftoppm -r 60 -f 1 -l 1 -png -singlefile "$shots/report.pdf" "$shots/report-page1"
mkdir -p "$out"
cp "$shots/viewer_with_card.png" "$out/viewer-demo-card.png"
cp "$shots/map_fitted.png" "$out/map-fitted-route.png"
cp "$shots/print_preview.png" "$out/print-preview.png"
cp "$shots/report-page1.png" "$out/report-page1.png"
echo "Pictures written to $out/"
