#!/usr/bin/env bash
# Builds the model import's libraries for a cross build and prints the folder
# that holds them (include/, lib/): assimp with the importers the import
# names and no exporters, meshoptimizer, zlib, minizip and giflib, each from
# Debian's source package of the version the Linux build links (apt-get
# source checks every file against apt's signed index), stb and utf8cpp from
# their header packages. They are built once into a cache outside the build
# tree, keyed by the versions, the compiler and this recipe; a build goes to
# a temporary folder that is renamed when whole. cmake/cross_libs.cmake runs
# it when a cross build configures; tools/setup-debian.sh test (or web)
# installs what it needs.
#   bash tools/cross-libs.sh mingw-i686|mingw-i686-win32|emscripten
#   CMAKE_BUILD_PARALLEL_LEVEL  compile jobs for the first build (all cores unless set)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# Optimised as Debian builds them, -O2 without NDEBUG, so the same checks run.
case ${1:-} in
  mingw-i686 | mingw-i686-win32)
    threads=posix
    [ "$1" = mingw-i686 ] || threads=win32
    toolchain=$root/cmake/$1.cmake compiler=i686-w64-mingw32-g++-$threads group=test
    # The project's arithmetic: SSE2 without the x87's excess precision.
    flags="-O2 -msse2 -mfpmath=sse -ffp-contract=off" ;;
  emscripten)
    toolchain=/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake compiler=em++ group="test web"
    flags="-O2 -ffp-contract=off -fexceptions" ;;
  *) echo "usage: bash tools/cross-libs.sh mingw-i686|mingw-i686-win32|emscripten" >&2; exit 2 ;;
esac
target=$1
# The Linux build's libraries tell the versions; the header packages stand in
# for what Debian's assimp source lacks.
libraries=(libassimp5 libmeshoptimizer2d zlib1g libminizip1 libgif7)
headers=(libstb-dev libutfcpp-dev)
needs="run: bash tools/setup-debian.sh $group"
if ! command -v "$compiler" >/dev/null ||
  ! dpkg-query -W "${libraries[@]}" "${headers[@]}" dpkg-dev >/dev/null 2>&1; then
  echo "cross-libs.sh: needs $compiler, dpkg-dev and ${libraries[*]} ${headers[*]}; $needs" >&2
  exit 1
fi
sources=$(dpkg-query -W -f '${source:Package}=${source:Version}\n' "${libraries[@]}" | sort -u)
key=$({ echo "$target $flags"; "$compiler" --version | head -n 1; echo "$sources"
  dpkg-query -W "${headers[@]}"; cat "$0" "$root/cmake/cross_libs/CMakeLists.txt"; } | sha256sum | cut -c 1-16)
cache=${XDG_CACHE_HOME:-$HOME/.cache}/3d-orx/cross-libs
prefix=$cache/$target-$key
if [ -d "$prefix" ]; then
  echo "$prefix"
  exit 0
fi

mkdir -p "$cache"
work=$(mktemp -d "$cache/.building-$target-XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/src" "$work/prefix"
log=$work/log
# No path of this temporary folder inside the libraries: builds on other
# machines make the same bytes.
flags="$flags -ffile-prefix-map=$work=/cross-libs"
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
echo "cross-libs.sh: building the import's libraries for $target from Debian's sources, once, into $prefix" >&2
fail() {
  cp "$log" "$cache/$target-failed.log"
  tail -n 30 "$log" >&2
  echo "cross-libs.sh: $1 failed; the whole log is $cache/$target-failed.log" >&2
  exit 1
}

# PACKAGE=VERSION: its source tree in src/. Where the mirror lacks that
# revision, the newest other revision of the same upstream version.
fetch() {
  local package=${1%%=*} version=${1#*=} upstream other
  upstream=${version#*:}
  upstream=${upstream%-*}
  for other in "$version" $(apt-cache showsrc "$package" | sed -n 's/^Version: //p' | sort -rVu); do
    [ "$other" = "$version" ] || [ "$(other=${other#*:}; echo "${other%-*}")" = "$upstream" ] || continue
    if (cd "$work/src" && apt-get source -q "$package=$other") >>"$log" 2>&1; then
      [ "$other" = "$version" ] ||
        echo "cross-libs.sh: the mirror has no $package $version; built $other, the same upstream version" >&2
      echo "$package=$other" >>"$work/prefix/versions"
      return
    fi
  done
  fail "apt-get source $package=$version (does apt have deb-src entries? $needs)"
}
tree() { find "$work/src" -mindepth 1 -maxdepth 1 -type d -name "$1-*"; }

# NAME SOURCE OPTIONS...: configures, builds and installs one CMake project;
# without warnings, which are the libraries' own (meshoptimizer makes them
# errors, and GCC 12 warns of bounds in its code that it cannot prove).
build() {
  local name=$1 source=$2
  shift 2
  { cmake -S "$source" -B "$work/build/$name" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
      -DCMAKE_BUILD_TYPE= -DCMAKE_C_FLAGS="$flags -w" -DCMAKE_CXX_FLAGS="$flags -w ${extra:-}" \
      -DCMAKE_INSTALL_PREFIX="$work/prefix" "$@" &&
    cmake --build "$work/build/$name" -j "$jobs" &&
    cmake --install "$work/build/$name"; } >>"$log" 2>&1 || fail "the build of $name"
}

for source in $sources; do
  fetch "$source"
done
build c-libraries "$root/cmake/cross_libs" \
  -DZLIB_SOURCE="$(tree zlib)" -DMINIZIP_SOURCE="$(tree minizip)" -DGIFLIB_SOURCE="$(tree giflib)"
build meshoptimizer "$(tree meshoptimizer)"

# assimp: Debian's copy lacks its bundled zlib, minizip, stb and utf8cpp,
# which come from above and from the header packages; one of Debian's patches
# makes draco required, which the import does without.
assimp=$(tree assimp)
patch -R -p1 -d "$assimp" <"$assimp/debian/patches/use-system-libdraco.patch" >>"$log" 2>&1 || fail "reverting the draco patch"
mkdir -p "$work/headers/stb"
cp -r /usr/include/utf8cpp/. "$work/headers"
cp /usr/include/stb/stb_image.h "$work/headers/stb"
importers=()
for format in OBJ STL PLY GLTF COLLADA 3DS FBX OFF; do
  importers+=("-DASSIMP_BUILD_${format}_IMPORTER=ON")
done
extra="-isystem $work/headers" build assimp "$assimp" \
  -DBUILD_SHARED_LIBS=OFF -DASSIMP_NO_EXPORT=ON -DASSIMP_BUILD_ALL_IMPORTERS_BY_DEFAULT=OFF \
  "${importers[@]}" -DASSIMP_BUILD_ASSIMP_TOOLS=OFF -DASSIMP_BUILD_TESTS=OFF \
  -DASSIMP_BUILD_SAMPLES=OFF -DASSIMP_BUILD_DOCS=OFF -DASSIMP_BUILD_ZLIB=OFF \
  -DASSIMP_WARNINGS_AS_ERRORS=OFF -DASSIMP_INSTALL_PDB=OFF -DASSIMP_IGNORE_GIT_HASH=ON \
  -DZLIB_INCLUDE_DIR="$work/prefix/include" -DZLIB_LIBRARY_REL="$work/prefix/lib/libz.a" \
  -DCMAKE_DISABLE_FIND_PACKAGE_PkgConfig=ON -DUNZIP_FOUND=ON \
  -DUNZIP_INCLUDE_DIRS="$work/prefix/include/minizip" -DUNZIP_LIBRARIES="$work/prefix/lib/libminizip.a"

# The libraries' own CMake and pkg-config files name the temporary folder;
# cmake/cross_libs.cmake describes the libraries instead.
rm -rf "$work/prefix/lib/cmake" "$work/prefix/lib/pkgconfig" "$work/prefix/share"
mv -T "$work/prefix" "$prefix" 2>/dev/null || [ -d "$prefix" ] || fail "moving the libraries into the cache"
rm -f "$cache/$target-failed.log"
echo "$prefix"
