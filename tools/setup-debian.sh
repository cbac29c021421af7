#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when any is missing:
# the Linux toolchain and libraries, the benchmarks' peers (a software OpenGL
# through EGL, an OBJ reader), clang and its sanitizer runtimes for the
# fuzz targets, MinGW-w64 for the Windows build, and 32-bit Wine to run the
# Windows tests.
set -euo pipefail
packages=(cmake make g++ g++-mingw-w64-i686 libgtest-dev libbenchmark-dev libstb-dev
  libcli11-dev libgif-dev libtinyobjloader-dev libegl-dev libgl-dev libegl-mesa0 libgl1-mesa-dri
  clang libclang-rt-14-dev clang-format python3 wine wine32:i386)
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  dpkg --print-foreign-architectures | grep -qx i386 || $sudo dpkg --add-architecture i386
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi
