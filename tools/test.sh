#!/usr/bin/env bash
# Builds everything and runs every test: the sanitizer debug build, the
# release build and the Windows cross-build (its tests under Wine), then the
# source-format check.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup-debian.sh
jobs=$(nproc)
# Wine prints its own diagnostics on every start; the tests' output is what matters.
export WINEDEBUG=-all
for preset in linux-debug linux-release windows-release; do
  cmake --preset "$preset"
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs"
done
git ls-files '*.cpp' '*.hpp' | xargs clang-format --dry-run --Werror
echo "all tests passed"
