# Finds what each optional part needs and decides which parts this build
# makes (see optional_parts.cmake). Sets orx_import, orx_tests, orx_benchmarks,
# orx_llvmpipe, orx_fuzzers_here (the fuzz targets in this build: the
# compiler is clang), orx_fuzzers_beside (a clang build of them beside a
# gcc one) and orx_windows (the Windows build beside this one).

# kwo-host's model import: assimp reads the formats, meshoptimizer simplifies.
set(orx_import FALSE)
orx_part_wanted(IMPORT wanted)
if(wanted AND (ORX_BUILD_TOOLS OR EMSCRIPTEN) AND CMAKE_CROSSCOMPILING)
  # Built for the target from Debian's sources, with giflib beside them; the
  # page has the import without kwo-host.
  include(cmake/cross_libs.cmake)
  set(need "")
  orx_part_need(need assimp_FOUND
    "assimp, meshoptimizer, zlib, minizip and giflib for the target (tools/cross-libs.sh failed)")
  orx_part_decide_needs(IMPORT "kwo-host's model import" "${need}" orx_import)
elseif(wanted AND (ORX_BUILD_TOOLS OR ORX_BUILD_FUZZERS STREQUAL "ON"))
  # The fuzz build has no tools but fuzzes the import's own steps.
  find_package(assimp CONFIG QUIET)
  find_package(meshoptimizer CONFIG QUIET)
  if(NOT meshoptimizer_FOUND)
    # Debian's package ships the header and the library without CMake files.
    find_path(MESHOPTIMIZER_INCLUDE_DIR meshoptimizer.h)
    find_library(MESHOPTIMIZER_LIBRARY meshoptimizer)
    if(MESHOPTIMIZER_INCLUDE_DIR AND MESHOPTIMIZER_LIBRARY)
      add_library(meshoptimizer::meshoptimizer UNKNOWN IMPORTED)
      set_target_properties(meshoptimizer::meshoptimizer PROPERTIES
        IMPORTED_LOCATION ${MESHOPTIMIZER_LIBRARY}
        INTERFACE_INCLUDE_DIRECTORIES ${MESHOPTIMIZER_INCLUDE_DIR})
      set(meshoptimizer_FOUND TRUE)
    endif()
  endif()
  set(need "")
  orx_part_need(need assimp_FOUND "assimp (Debian libassimp-dev)")
  orx_part_need(need meshoptimizer_FOUND "meshoptimizer (Debian libmeshoptimizer-dev)")
  orx_part_decide_needs(IMPORT "kwo-host's model import" "${need}" orx_import)
endif()

# The tests: GoogleTest (a cross build compiles it from the sources that
# libgtest-dev ships) and, on the build machine, Python for the scripted tests.
set(orx_tests FALSE)
orx_part_wanted(TESTS wanted)
if(wanted)
  find_package(GTest QUIET)
  set(ORX_GTEST_SOURCE_DIR /usr/src/googletest)
  set(need "")
  if(NOT GTest_FOUND AND NOT EXISTS ${ORX_GTEST_SOURCE_DIR}/CMakeLists.txt)
    list(APPEND need "GoogleTest (Debian libgtest-dev)")
  endif()
  if(NOT CMAKE_CROSSCOMPILING)
    find_package(Python3 COMPONENTS Interpreter QUIET)
    orx_part_need(need Python3_Interpreter_FOUND "Python 3 (Debian python3)")
  endif()
  orx_part_decide_needs(TESTS "the tests" "${need}" orx_tests)
endif()

# The benchmarks: Google Benchmark, tinyobjloader as the loading peer, Python
# for the model generator. The llvmpipe peer is a part of its own.
set(orx_benchmarks FALSE)
set(orx_llvmpipe FALSE)
orx_part_wanted(BENCHMARKS wanted)
if(wanted AND NOT CMAKE_CROSSCOMPILING)
  find_package(benchmark QUIET)
  find_package(tinyobjloader QUIET)
  find_package(Python3 COMPONENTS Interpreter QUIET)
  set(need "")
  orx_part_need(need benchmark_FOUND "Google Benchmark (Debian libbenchmark-dev)")
  orx_part_need(need tinyobjloader_FOUND "tinyobjloader (Debian libtinyobjloader-dev)")
  orx_part_need(need Python3_Interpreter_FOUND "Python 3 (Debian python3)")
  orx_part_decide_needs(BENCHMARKS "the benchmarks" "${need}" orx_benchmarks)
endif()
orx_part_wanted(LLVMPIPE wanted)
if(orx_benchmarks AND wanted)
  find_package(OpenGL COMPONENTS EGL QUIET)
  set(need "")
  if(NOT TARGET OpenGL::EGL)
    set(need "EGL and OpenGL (Debian libegl-dev, libgl-dev, libopengl-dev)")
  endif()
  orx_part_decide_needs(LLVMPIPE "the benchmarks' llvmpipe peer" "${need}" orx_llvmpipe)
endif()

# The fuzz targets need clang's libFuzzer: in this build when the compiler is
# clang, otherwise in a clang build beside this one.
set(orx_fuzzers_here FALSE)
set(orx_fuzzers_beside FALSE)
orx_part_wanted(FUZZERS wanted)
if(wanted AND NOT CMAKE_CROSSCOMPILING AND NOT WIN32)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    set(orx_fuzzers_here TRUE)
  else()
    find_program(ORX_CLANGXX clang++)
    find_program(ORX_CLANG clang)
    set(need "clang with libFuzzer (Debian clang, libclang-rt-14-dev)")
    if(ORX_CLANGXX AND ORX_CLANG)
      # libFuzzer and the sanitizer runtimes come apart from clang itself.
      set(probe ${CMAKE_BINARY_DIR}/CMakeFiles/fuzz_probe)
      file(WRITE ${probe}.cpp
        "#include <cstddef>\n#include <cstdint>\n"
        "extern \"C\" int LLVMFuzzerTestOneInput(const std::uint8_t*, std::size_t) { return 0; }\n")
      execute_process(
        COMMAND ${ORX_CLANGXX} -fsanitize=fuzzer,address,undefined ${probe}.cpp -o ${probe}
        RESULT_VARIABLE probe_result OUTPUT_QUIET ERROR_QUIET)
      if(probe_result EQUAL 0)
        set(need "")
      endif()
    endif()
    orx_part_decide_needs(FUZZERS "the fuzz targets" "${need}" orx_fuzzers_beside)
  endif()
endif()

# The Windows build: MinGW-w64's i686 compilers.
set(orx_windows FALSE)
orx_part_wanted(WINDOWS wanted)
if(wanted AND NOT WIN32)
  find_program(ORX_MINGW_CXX i686-w64-mingw32-g++-posix)
  find_program(ORX_MINGW_RC i686-w64-mingw32-windres)
  set(need "")
  if(NOT ORX_MINGW_CXX OR NOT ORX_MINGW_RC)
    set(need "MinGW-w64 (Debian g++-mingw-w64-i686)")
  endif()
  orx_part_decide_needs(WINDOWS "the Windows build" "${need}" orx_windows)
endif()
