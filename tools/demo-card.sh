#!/usr/bin/env bash
# Makes, once, a small demo card to open in the viewer: a handful of recordings of different
# kinds with their data files (a GPS track that moves, G-sensor curves with an impact in the
# event recordings) and short videos with sound. It lives outside the repository, in a visible
# folder of the home folder (the viewer's folder browser shows no hidden folders); the folder is
# printed last. Usage: demo-card.sh <build folder>
set -euo pipefail
build="${1:-build}"
card="${QUORVEL_DEMO_CARD:-$HOME/quorvel-demo-card}"
if [ -f "$card/.complete" ]; then
  echo "$card"
  exit 0
fi
seconds=8
tmp="$card.partial"
rm -rf "$tmp"
mkdir -p "$(dirname "$card")"
"$build/tools/datagen/quorvel-datagen" demo "$tmp" "$seconds" | while read -r video; do
  container="${video##*.}"
  "$build/tools/videogen/videogen" --out "$video" --container "$container" --frames $((seconds * 25)) \
    --size 640x360 >/dev/null
done
touch "$tmp/.complete"
rm -rf "$card"
mv "$tmp" "$card"
echo "$card"
