#!/usr/bin/env bash
# Installs what the build needs, builds the module and kwo-host, and renders
# the bundled castle turning once round (360 frames at 640x480) into
# out/castle.gif, the way the host would show it. Extra arguments go to
# `kwo-host render` (for example --color 0xFF8000 --background 0x101020).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup-debian.sh render
cmake --preset linux-release >/dev/null
cmake --build --preset linux-release -j "$(nproc)" --target orx_module kwo-host
mkdir -p out
./build/linux-release/module/kwo-host render --model models/castle.asc --width 640 --height 480 \
  --frames 360 --out out/castle.gif "$@"
echo "The animation is in $(pwd)/out/castle.gif"
