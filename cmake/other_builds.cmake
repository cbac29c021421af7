# Builds of this source with another compiler, made beside this one when
# their compilers are found (find_parts.cmake): the 32-bit Windows DLL with
# MinGW-w64 in build/…/windows, and the libFuzzer targets with clang in
# build/…/fuzz. The presets make each of them as a build of its own instead.
include(ExternalProject)

# The settings every build beside this one shares with it.
set(orx_beside_args
  -DORX_WARNINGS_AS_ERRORS=${ORX_WARNINGS_AS_ERRORS}
  -DORX_REQUIRE_ALL=${ORX_REQUIRE_ALL}
  -DORX_BUILD_WINDOWS=OFF)

if(orx_windows)
  ExternalProject_Add(orx_windows_build
    SOURCE_DIR ${PROJECT_SOURCE_DIR}
    BINARY_DIR ${CMAKE_BINARY_DIR}/windows
    CMAKE_ARGS ${orx_beside_args}
      -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/mingw-i686.cmake
      -DCMAKE_BUILD_TYPE=Release
      -DORX_BUILD_TESTS=${ORX_BUILD_TESTS}
      -DORX_BUILD_BENCHMARKS=OFF
      -DORX_BUILD_FUZZERS=OFF
      -DORX_BUILD_IMPORT=OFF
    INSTALL_COMMAND ""
    BUILD_ALWAYS ON)
endif()

if(orx_fuzzers_beside)
  ExternalProject_Add(orx_fuzz_build
    SOURCE_DIR ${PROJECT_SOURCE_DIR}
    BINARY_DIR ${CMAKE_BINARY_DIR}/fuzz
    CMAKE_ARGS ${orx_beside_args}
      -DCMAKE_C_COMPILER=${ORX_CLANG}
      -DCMAKE_CXX_COMPILER=${ORX_CLANGXX}
      -DCMAKE_BUILD_TYPE=Debug
      "-DCMAKE_CXX_FLAGS=-O1 -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
      -DORX_BUILD_FUZZERS=ON
      -DORX_BUILD_TESTS=OFF
      -DORX_BUILD_BENCHMARKS=OFF
      -DORX_BUILD_TOOLS=OFF
    INSTALL_COMMAND ""
    BUILD_ALWAYS ON)
endif()
