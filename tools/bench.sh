#!/usr/bin/env bash
# Builds the release benchmarks, generates the benchmark models into the build
# folder, checks what the timings rest on, runs every benchmark next to its
# peers (repetitions interleaved at random, so that ours and the peer share
# the machine's state) and prints the table of ratios.
#
#   bash tools/bench.sh                  # build/linux-release, 7 repetitions
#   ORX_BENCH_BUILD=DIR ORX_BENCH_REPETITIONS=N ORX_BENCH_MIN_TIME=S bash tools/bench.sh
set -euo pipefail
cd "$(dirname "$0")/.."
build=${ORX_BENCH_BUILD:-build/linux-release}
repetitions=${ORX_BENCH_REPETITIONS:-7}
min_time=${ORX_BENCH_MIN_TIME:-0.2}
bash tools/setup-debian.sh bench
if [ "$build" = build/linux-release ]; then
  cmake --preset linux-release >/dev/null
else
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DORX_WARNINGS_AS_ERRORS=ON >/dev/null
fi
cmake --build "$build" -j "$(nproc)" --target frame_bench
models="$build/bench/models"
python3 tools/make_bench_models.py "$models"
results="$build/bench/results.json"
"$build/bench/frame_bench" --models="$models" --check \
  --benchmark_repetitions="$repetitions" --benchmark_enable_random_interleaving=true \
  --benchmark_min_time="$min_time" --benchmark_display_aggregates_only=true \
  --benchmark_out="$results" --benchmark_out_format=json >"$build/bench/console.txt"
grep -E '^(checks|llvmpipe|allocations:)' "$build/bench/console.txt" || true
python3 bench/bench_table.py "$results"
# kwo-host's model import against assimp's read of the same file.
cmake --build "$build" -j "$(nproc)" --target import_bench
echo
"$build/bench/import_bench" --repetitions "$repetitions"
