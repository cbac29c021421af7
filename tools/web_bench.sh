#!/usr/bin/env bash
# The page's frame pass against the native one: the 50 000-face benchmark
# model at 1920 x 1080, rounds alternating between headless Chromium and
# kwo-pass-time (the page's host code built natively), in one run. Prints
# both times, their ratio and whether the page stays within 2x.
#   ORX_WEB_BENCH_ROUNDS=N   rounds (7 unless set)
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup-debian.sh bench
bash tools/web.sh --build >/dev/null
cmake --preset linux-release >/dev/null
cmake --build --preset linux-release -j "$(nproc)" --target kwo-pass-time >/dev/null
models=build/linux-release/bench/models
python3 tools/make_bench_models.py "$models" medium
npm ci --prefix web --no-audit --no-fund >/dev/null
node web/tests/pass_time.mjs "$models/torus-medium.asc" --width 1920 --height 1080 \
  --passes 360 --rounds "${ORX_WEB_BENCH_ROUNDS:-7}" --limit 2
