#!/usr/bin/env bash
# Installs the Debian packages one job needs, when any is missing. Each script
# names the groups it uses:
#   render  the compiler, CMake and the libraries of the module and kwo-host
#           (its model import among them; assimp's CMake files also link zlib)
#   test    the tests and the rest of the build: GoogleTest, the benchmarks'
#           peers (a software OpenGL through EGL, an OBJ reader), clang and
#           its sanitizer runtimes for the fuzz targets, MinGW-w64 for the
#           Windows build and 32-bit Wine to run its tests, unzip for the
#           release's unpacked test
#   bench   what tools/bench.sh needs beyond the render group
#   release what tools/release.sh needs: the render group, MinGW-w64 with
#           the win32 thread model, the cross group's sources and headers,
#           emscripten, Node.js and npm (the one-file page's bundler), zip
#           and git (the commit's date)
#   web     the page: Debian's emscripten (with Node.js and the acorn it
#           needs), Chromium and a font for the browser tests, and npm for
#           the one-file page's bundler and the tests' playwright-core; a
#           machine with its own Node.js keeps it and its npm (Debian's npm
#           would replace that Node.js)
# The Windows and WebAssembly builds compile the import's libraries from
# Debian's source packages (cmake/cross_libs.cmake), so the test and web
# groups also need dpkg-dev, the header-only libraries, the Linux libraries
# whose versions they build, and apt's deb-src entries, which are added where
# missing.
#
#   bash tools/setup-debian.sh render test
set -euo pipefail
render=(cmake make g++ libcli11-dev libgif-dev libstb-dev libassimp-dev libmeshoptimizer-dev
  zlib1g-dev)
bench=(python3 libbenchmark-dev libtinyobjloader-dev libegl-dev libgl-dev libopengl-dev libegl-mesa0
  libgl1-mesa-dri)
test=("${render[@]}" "${bench[@]}" libgtest-dev clang libclang-rt-14-dev clang-format
  g++-mingw-w64-i686 wine wine32:i386 binutils unzip locales)
cross=(dpkg-dev libstb-dev libutfcpp-dev "${render[@]}")
test+=("${cross[@]}")
web=(cmake make emscripten node-acorn chromium fonts-dejavu-core "${cross[@]}")
release=("${cross[@]}" g++-mingw-w64-i686-win32 binutils-mingw-w64-i686 emscripten node-acorn zip git)
command -v node >/dev/null || release+=(nodejs)
command -v npm >/dev/null || release+=(npm)
command -v node >/dev/null || web+=(nodejs)
command -v npm >/dev/null || web+=(npm)
packages=()
for group in "$@"; do
  case $group in
    render) packages+=("${render[@]}") ;;
    bench) packages+=("${render[@]}" "${bench[@]}") ;;
    test) packages+=("${test[@]}") ;;
    web) packages+=("${web[@]}") ;;
    release) packages+=("${release[@]}") ;;
    *) echo "setup-debian.sh: unknown group '$group'" >&2; exit 2 ;;
  esac
done
[ ${#packages[@]} -gt 0 ] || { echo "usage: setup-debian.sh GROUP..." >&2; exit 2; }
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"

# apt-get source needs deb-src entries: one beside each of Debian's deb
# entries, for the same mirror and suites and in the same file, so that apt
# reads them in the same order (a deb822 file gets deb-src in its Types line).
add_debian_sources() {
  local debian=("Created-By: Packages" "Origin: Debian") uris files
  uris=$(apt-get indextargets --format '$(REPO_URI)' "${debian[@]}" | sed 's|/*$||' | sort -u)
  files=$(apt-get indextargets --format '$(SOURCESENTRY)' "${debian[@]}" | sed 's/:[0-9]*$//' | sort -u)
  for file in $files; do
    case $file in
      *.sources) $sudo sed -i 's/^Types: deb$/Types: deb deb-src/' "$file" ;;
      *) for uri in $uris; do
        $sudo sed -i "\\|^deb \\(\\[[^]]*\\] \\)\\?$uri/\\? |{p;s/^deb /deb-src /}" "$file"
      done ;;
    esac
  done
  echo "setup-debian.sh: added deb-src entries beside Debian's deb entries for apt-get source:" $files
}
updated=false
case " $* " in
  *" test "* | *" web "* | *" release "*)
    if [ -z "$(apt-get indextargets 'Created-By: Sources')" ]; then
      # Which entries are Debian's shows once apt has read every Release file.
      $sudo apt-get update
      add_debian_sources
      $sudo apt-get update
      updated=true
    fi
    ;;
esac
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  if printf '%s\n' "${missing[@]}" | grep -q ':i386$'; then
    dpkg --print-foreign-architectures | grep -qx i386 || { $sudo dpkg --add-architecture i386; updated=false; }
  fi
  $updated || $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi
