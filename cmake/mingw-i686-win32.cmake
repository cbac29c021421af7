# The release's Windows build: MinGW-w64 with the win32 thread model, whose
# runtime calls nothing newer than Windows XP SP3 (the posix model's
# winpthread imports GetTickCount64). The module and kwo-host start no
# threads; the tests do (std::thread), so their build keeps mingw-i686.cmake.
set(ORX_MINGW_THREADS win32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-i686.cmake)
