#!/usr/bin/env bash
# Builds everything and runs every test: the sanitizer debug build (address
# and undefined behaviour), the release build, the thread-sanitizer build for
# the tests that use threads, the Windows cross-build (its tests under Wine),
# a bounded run of every fuzz target, the page's tests in a browser, then the
# source-format check. Every test must run: a missing ../shared (the real
# models the tests read) stops the run at once, and a test that skips fails it.
#   ORX_FUZZ_SECONDS   time per fuzz target (60 unless set)
#   ORX_STRESS_SECONDS time of the three-thread stress test (2 unless set)
set -euo pipefail
cd "$(dirname "$0")/.."
for folder in ../shared ../shared/models ../shared/import-models; do
  if [ ! -d "$folder" ]; then
    echo "tools/test.sh: $folder (the real models the tests read) is missing" >&2
    exit 1
  fi
done
# The real-model tests fail instead of skipping where their folder is missing.
export ORX_REQUIRE_SHARED=1
bash tools/setup-debian.sh test web
jobs=$(nproc)
# Wine prints its own diagnostics on every start; the tests' output is what matters.
export WINEDEBUG=-all

# ctest counts a skipped or disabled test as passed; here it fails the run.
ctest_all_run() {
  local preset=$1
  local results=$PWD/build/$preset/ctest-results.xml
  ctest --preset "$preset" -j "$jobs" --output-junit "$results"
  local not_run
  not_run=$(python3 -c '
import sys
import xml.etree.ElementTree as ET
for case in ET.parse(sys.argv[1]).iter("testcase"):
    status = case.get("status")
    if status not in ("run", "fail"):
        print("  %s (%s)" % (case.get("name"), status))
' "$results")
  if [ -n "$not_run" ]; then
    printf 'tools/test.sh: tests of %s that did not run:\n%s\n' "$preset" "$not_run" >&2
    return 1
  fi
  # The runs tests/windows/wine_run.sh repeated after Wine crashed at exit.
  grep -h '^wine_run.sh: ' "build/$preset/Testing/Temporary/LastTest.log" || true
}

# Every part is required here: a part left out would be a test not run.
for preset in linux-debug linux-release linux-tsan windows-release; do
  cmake --preset "$preset" -DORX_REQUIRE_ALL=ON
  cmake --build --preset "$preset" -j "$jobs"
  ctest_all_run "$preset"
done
cmake --preset linux-fuzz -DORX_REQUIRE_ALL=ON
cmake --build --preset linux-fuzz -j "$jobs"
bash tests/fuzz/run.sh build/linux-fuzz "${ORX_FUZZ_SECONDS:-60}"
# The page in headless Chromium: its pixels and its imported model files
# against the linux-release kwo-host.
bash tools/web.sh --build
npm ci --prefix web --no-audit --no-fund
# The runner counts skipped and todo tests as passed too; its TAP report
# names them.
page_results=$PWD/build/web/page-tests.tap
node --test --test-reporter=spec --test-reporter-destination=stdout \
  --test-reporter=tap --test-reporter-destination="$page_results" web/tests/page.test.mjs \
  web/tests/one_file_page.test.mjs web/tests/import.test.mjs web/tests/host_names.test.mjs
if grep -E '# (SKIP|TODO)' "$page_results" >&2 || ! grep -qx '# skipped 0' "$page_results" ||
  ! grep -qx '# todo 0' "$page_results"; then
  echo "tools/test.sh: page tests skipped or left to do (above; the report is $page_results)" >&2
  exit 1
fi
# The release as a Windows user unpacks it (the reproducibility check, two
# more builds, is bash tools/release.sh --check-reproducible, by hand).
bash tools/release.sh
bash tests/release/unpacked_test.sh dist/3d-orx-*-win32.zip
# The source-format check lists the files itself: a copy of the project
# without git is checked the same way.
find scene view raster module win32_standin files client import kwo_host tests bench web \( -name '*.cpp' -o -name '*.hpp' \) -print0 2>/dev/null |
  xargs -0 clang-format --dry-run --Werror
echo "all tests passed"
