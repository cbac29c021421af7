#!/usr/bin/env bash
# Renders the bundled cube as the effect draws it: 90 frames at 320x200, every
# 30th frame written to out/ as a PNG. Extra arguments go to orx-render.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup-debian.sh
cmake --preset linux-release >/dev/null
cmake --build --preset linux-release -j "$(nproc)" --target orx-render
mkdir -p out
./build/linux-release/tools/orx-render models/cube.asc --size 320x200 --frames 90 --every 30 \
  --out out/cube "$@"
