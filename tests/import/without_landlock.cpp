// without_landlock PROGRAM [ARGUMENTS...]: runs the program as on a kernel
// without Landlock (tests/support/hide_landlock.hpp), to see that kwo-host's
// reader is still held by the import's own rule there and says so.
#include "tests/support/hide_landlock.hpp"

#include <cstdio>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc < 2 || !kwo_test::hideLandlock()) {
        std::fprintf(stderr, "usage: without_landlock PROGRAM [ARGUMENTS...]\n");
        return 2;
    }
    execv(argv[1], argv + 1);
    std::perror("without_landlock: execv");
    return 127;
}
