#!/usr/bin/env bash
# Builds everything and runs every test: the sanitizer debug build (address
# and undefined behaviour), the release build, the thread-sanitizer build for
# the tests that use threads, the Windows cross-build (its tests under Wine),
# a bounded run of every fuzz target, the page's tests in a browser, then the
# source-format check.
#   ORX_FUZZ_SECONDS   time per fuzz target (60 unless set)
#   ORX_STRESS_SECONDS time of the three-thread stress test (2 unless set)
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup-debian.sh test web
jobs=$(nproc)
# Wine prints its own diagnostics on every start; the tests' output is what matters.
# Under Wine a test process now and then crashes in Wine's own exit after its
# test has passed (about one run in 500 with many processes at once), so the
# Windows test preset runs a failed test up to three times.
export WINEDEBUG=-all
# Every part is required here: a part left out would be a test not run.
for preset in linux-debug linux-release linux-tsan windows-release; do
  cmake --preset "$preset" -DORX_REQUIRE_ALL=ON
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs"
done
cmake --preset linux-fuzz -DORX_REQUIRE_ALL=ON
cmake --build --preset linux-fuzz -j "$jobs"
bash tests/fuzz/run.sh build/linux-fuzz "${ORX_FUZZ_SECONDS:-60}"
# The page in headless Chromium: its pixels against the linux-release kwo-host.
bash tools/web.sh --build
npm ci --prefix web --no-audit --no-fund
node --test web/tests/page.test.mjs
# The source-format check lists the files itself: a copy of the project
# without git is checked the same way.
find scene view raster host client import kwo_host tests bench web \( -name '*.cpp' -o -name '*.hpp' \) -print0 2>/dev/null |
  xargs -0 clang-format --dry-run --Werror
echo "all tests passed"
