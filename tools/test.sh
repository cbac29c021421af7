#!/usr/bin/env bash
# Builds everything and runs every test: the sanitizer debug build and the
# release build with their tests, the Windows cross-build, the format check.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup-debian.sh
jobs=$(nproc)
for preset in linux-debug linux-release; do
  cmake --preset "$preset"
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs"
done
# The same sources cross-compiled for 32-bit Windows, warnings as errors.
cmake --preset windows-release
cmake --build --preset windows-release -j "$jobs"
git ls-files '*.cpp' '*.hpp' | xargs clang-format --dry-run --Werror
echo "all tests passed"
