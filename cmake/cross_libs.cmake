# The model import's libraries in a cross build (MinGW-w64, emscripten):
# tools/cross-libs.sh builds them for the target from Debian's source
# packages, once, into a cache outside the build tree; here they become the
# targets that the native build finds with find_package. Sets assimp_FOUND
# and meshoptimizer_FOUND, and GIF_INCLUDE_DIR and GIF_LIBRARY, which
# kwo-host's find_package(GIF) takes.
set(assimp_FOUND FALSE)
set(meshoptimizer_FOUND FALSE)
if(WIN32 AND ORX_MINGW_THREADS STREQUAL "win32")
  set(orx_cross_target mingw-i686-win32)
elseif(WIN32)
  set(orx_cross_target mingw-i686)
elseif(EMSCRIPTEN)
  set(orx_cross_target emscripten)
else()
  return()
endif()
execute_process(
  COMMAND bash ${PROJECT_SOURCE_DIR}/tools/cross-libs.sh ${orx_cross_target}
  OUTPUT_VARIABLE orx_cross_libs OUTPUT_STRIP_TRAILING_WHITESPACE
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  return()
endif()
message(STATUS "The import's libraries for ${orx_cross_target}: ${orx_cross_libs}")

# orx_cross_library(TARGET FILE DEPENDENCIES...)
function(orx_cross_library target file)
  add_library(${target} STATIC IMPORTED)
  set_target_properties(${target} PROPERTIES
    IMPORTED_LOCATION ${orx_cross_libs}/lib/${file}
    INTERFACE_INCLUDE_DIRECTORIES ${orx_cross_libs}/include
    INTERFACE_LINK_LIBRARIES "${ARGN}")
endfunction()
orx_cross_library(assimp::assimp libassimp.a
  ${orx_cross_libs}/lib/libminizip.a ${orx_cross_libs}/lib/libz.a)
orx_cross_library(meshoptimizer::meshoptimizer libmeshoptimizer.a)
set(assimp_FOUND TRUE)
set(meshoptimizer_FOUND TRUE)
set(GIF_INCLUDE_DIR ${orx_cross_libs}/include)
set(GIF_LIBRARY ${orx_cross_libs}/lib/libgif.a)
