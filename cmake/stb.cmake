# stb's PNG reader and writer, compiled from Debian's libstb-dev headers. The
# headers are found on the build machine also when cross-compiling.
find_path(STB_INCLUDE_DIR stb_image_write.h PATH_SUFFIXES stb NO_CMAKE_FIND_ROOT_PATH REQUIRED)
add_library(stb STATIC ${CMAKE_CURRENT_LIST_DIR}/stb_png.c)
target_include_directories(stb SYSTEM PUBLIC ${STB_INCLUDE_DIR})
target_compile_options(stb PRIVATE -w)
add_library(stb::stb ALIAS stb)
