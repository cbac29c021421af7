#!/usr/bin/env bash
# The page's model import against kwo-host import on the 500 000-face
# benchmark torus (OBJ), rounds alternating in one run
# (web/tests/import_time.mjs); holds the page to 3x the native time.
#   ORX_WEB_BENCH_ROUNDS=N   rounds (3 unless set)
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup-debian.sh bench
bash tools/web.sh --build >/dev/null
cmake --preset linux-release >/dev/null
cmake --build --preset linux-release -j "$(nproc)" --target kwo-host >/dev/null
models=build/linux-release/bench/models
python3 tools/make_bench_models.py "$models" large
npm ci --prefix web --no-audit --no-fund >/dev/null
node web/tests/import_time.mjs "$models/torus-large.obj" --rounds "${ORX_WEB_BENCH_ROUNDS:-3}" --limit 3
