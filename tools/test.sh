#!/usr/bin/env bash
# Builds everything and runs every test: the sanitizer debug build, then the
# release build, then the source-format check.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup-debian.sh
jobs=$(nproc)
for preset in linux-debug linux-release; do
  cmake --preset "$preset"
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs"
done
git ls-files '*.cpp' '*.hpp' | xargs clang-format --dry-run --Werror
echo "all tests passed"
