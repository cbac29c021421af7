#!/usr/bin/env bash
# Installs what it needs, builds the release and writes it to dist/:
#   dist/3d-orx-VERSION-win32.zip            one folder for the host's effect folder
#   dist/3d-orx-VERSION-linux-x86_64.tar.gz  one folder with the module and its stand-in
#   dist/SHA256SUMS
# What each folder holds is the builds' install() rules (docs/release.md).
# VERSION is the CMake project version. The archives are the same bytes for
# the same commit: every date in them is the commit's (SOURCE_DATE_EPOCH when
# set), names go in sorted, owners and modes are fixed and no build path gets
# into a binary.
#   bash tools/release.sh                        build dist/
#   bash tools/release.sh --check-reproducible   build the committed tree twice, in two
#                                                folders of different paths, and compare
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
mode=${1:-}
case $mode in
  "" | --check-reproducible) ;;
  *) echo "usage: bash tools/release.sh [--check-reproducible]" >&2; exit 2 ;;
esac
bash tools/setup-debian.sh release
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
# The commit's date; in a copy without git, its newest source file's.
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  if ! SOURCE_DATE_EPOCH=$(git -C "$root" log -1 --format=%ct 2>/dev/null); then
    SOURCE_DATE_EPOCH=$(find . \( -path ./build -o -path ./dist -o -path ./web/node_modules \) -prune -o \
      -type f -printf '%T@\n' | sort -n | tail -n 1 | cut -d . -f 1)
    echo "release.sh: not a git checkout: the archives' date is the newest source file's" >&2
  fi
fi
export SOURCE_DATE_EPOCH

# Two builds of HEAD's tree from folders of different depths; their dist/
# folders must hold the same bytes.
if [ "$mode" = --check-reproducible ]; then
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  for copy in a "second copy/b"; do
    mkdir -p "$work/$copy"
    git -C "$root" archive HEAD | tar -x -C "$work/$copy"
    echo "release.sh: building $work/$copy"
    bash "$work/$copy/tools/release.sh" >"$work/$(basename "$copy").log" 2>&1 ||
      { tail -n 30 "$work/$(basename "$copy").log" >&2; echo "release.sh: the build in $work/$copy failed" >&2; exit 1; }
  done
  if diff -r "$work/a/dist" "$work/second copy/b/dist"; then
    echo "release.sh: both builds made the same bytes:"
    cat "$work/a/dist/SHA256SUMS"
    exit 0
  fi
  echo "release.sh: the two builds differ (above)" >&2
  exit 1
fi

export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
builds=$root/build/release
common=(-DCMAKE_BUILD_TYPE=Release -DORX_WARNINGS_AS_ERRORS=ON -DORX_REPRODUCIBLE=ON
  -DORX_BUILD_TESTS=OFF -DORX_BUILD_BENCHMARKS=OFF -DORX_BUILD_FUZZERS=OFF -DORX_BUILD_WINDOWS=OFF)
build() {
  local name=$1 targets=$2
  shift 2
  cmake -S "$root" -B "$builds/$name" "${common[@]}" "$@" >/dev/null
  # shellcheck disable=SC2086
  cmake --build "$builds/$name" -j "$jobs" --target $targets
}
# Each build installs what ships of it straight into an archive's folder
# (ORX_INSTALL_DIR .): the install() rules are the one list of what the
# release holds, the readmes and licences with them (ORX_INSTALL_TEXTS).
texts=(-DORX_INSTALL_TEXTS=ON -DORX_INSTALL_DIR=.)
# The installed run path, $ORIGIN, instead of the build folder's.
build linux "orx_module kwo-host" "${texts[@]}" -DORX_BUILD_IMPORT=ON -DCMAKE_BUILD_WITH_INSTALL_RPATH=ON
build windows "orx_module kwo-host" "${texts[@]}" -DORX_BUILD_IMPORT=ON \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686-win32.cmake"
# The page carries the model import too (import.wasm, from the emscripten
# build of the cross libraries).
build web orx_one_file_page -DORX_INSTALL_DIR=. -DORX_BUILD_TOOLS=OFF -DORX_BUILD_IMPORT=ON \
  -DCMAKE_TOOLCHAIN_FILE=/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$builds/linux/CMakeCache.txt")
windows=3d-orx-$version-win32
linux=3d-orx-$version-linux-x86_64
stage=$builds/stage
rm -rf "$stage"
mkdir -p "$stage/$windows" "$stage/$linux"

# The Windows folder: the module, kwo-host.exe, the page as one file, the
# models and texts; the binaries stripped.
cmake --install "$builds/windows" --prefix "$stage/$windows" --strip >/dev/null
cmake --install "$builds/web" --prefix "$stage/$windows" >/dev/null
# Nothing the oldest Windows it claims (XP SP3) lacks.
bash tests/release/check_imports.sh tests/release/xp_sp3_imports.txt "$stage/$windows/3d.orx" \
  "$stage/$windows/kwo-host.exe"
# The Linux folder: the module with its Win32 stand-in, kwo-host, the models and texts.
cmake --install "$builds/linux" --prefix "$stage/$linux" --strip >/dev/null

# Every text file of the Windows folder (one without a NUL byte: the texts,
# the models, the page) with CRLF line ends, for Notepad before Windows 10.
while IFS= read -r -d '' file; do
  if LC_ALL=C grep -qI '' "$file"; then
    sed -i 's/\r*$/\r/' "$file"
  fi
done < <(find "$stage/$windows" -type f -print0)

# Fixed modes and dates; names in byte order.
find "$stage" -type d -exec chmod 755 {} +
find "$stage" -type f -exec chmod 644 {} +
chmod 755 "$stage/$windows/kwo-host.exe" "$stage/$linux/kwo-host"
find "$stage" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +

mkdir -p dist
# dist/ holds this version's release alone: archives of an earlier version go.
rm -f dist/3d-orx-*-win32.zip dist/3d-orx-*-linux-x86_64.tar.gz dist/SHA256SUMS
# zip writes local time: UTC makes it the same everywhere.
(cd "$stage" && find "$windows" | LC_ALL=C sort | TZ=UTC zip -X -q -9 "$root/dist/$windows.zip" -@)
tar --sort=name --mtime="@$SOURCE_DATE_EPOCH" --owner=0 --group=0 --numeric-owner --format=gnu \
  -C "$stage" -cf - "$linux" | gzip -n -9 >"dist/$linux.tar.gz"
(cd dist && sha256sum "$windows.zip" "$linux.tar.gz" >SHA256SUMS)
echo "release.sh: the release is in $root/dist/:"
ls -l dist
