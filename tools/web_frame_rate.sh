#!/usr/bin/env bash
# How steadily the page shows frames with the 500 000-face benchmark torus at
# 1920 x 1080 in headless Chromium: the share of frames more than 16.7 ms
# after the one before, the frame pass's time and the main thread's work.
#   ORX_WEB_FRAME_RUNS=N   runs (3 unless set)
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup-debian.sh bench
bash tools/web.sh --build >/dev/null
models=build/linux-release/bench/models
python3 tools/make_bench_models.py "$models" large
npm ci --prefix web --no-audit --no-fund >/dev/null
node web/tests/frame_rate.mjs "$models/torus-large.asc" --width 1920 --height 1080 \
  --runs "${ORX_WEB_FRAME_RUNS:-3}"
