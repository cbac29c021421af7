#!/usr/bin/env bash
# Builds everything and runs every test: the sanitizer debug build (address
# and undefined behaviour), the release build, the thread-sanitizer build for
# the tests that use threads, the Windows cross-build (its tests under Wine),
# a bounded run of every fuzz target, then the source-format check.
#   ORX_FUZZ_SECONDS   time per fuzz target (60 unless set)
#   ORX_STRESS_SECONDS time of the three-thread stress test (2 unless set)
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup-debian.sh
jobs=$(nproc)
# Wine prints its own diagnostics on every start; the tests' output is what matters.
# Under Wine a test process now and then crashes in Wine's own exit after its
# test has passed (about one run in 500 with many processes at once), so the
# Windows test preset runs a failed test up to three times.
export WINEDEBUG=-all
for preset in linux-debug linux-release linux-tsan windows-release; do
  cmake --preset "$preset"
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs"
done
cmake --preset linux-fuzz
cmake --build --preset linux-fuzz -j "$jobs"
bash tests/fuzz/run.sh build/linux-fuzz "${ORX_FUZZ_SECONDS:-60}"
git ls-files '*.cpp' '*.hpp' | xargs clang-format --dry-run --Werror
echo "all tests passed"
