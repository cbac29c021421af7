// The reader child's fence on Linux, below the import's own rule: a child
// fenced for a model asks the kernel itself for files outside the model's
// folder, for writes, a socket and a program, as a reader that a file has
// taken over would, and is refused each; on a kernel without Landlock
// (hidden by a seccomp filter of the test's) the fence says so and still
// refuses sockets and programs.
#include "kwo_host/reader_fence.hpp"
#include "tests/support/hide_landlock.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// What a fenced child got when it tried something: 0, or the errno value.
int tried(int result) {
    return result < 0 ? errno : 0;
}

int openFor(const fs::path& file, int flags) {
    const int fd = open(file.c_str(), flags | O_CLOEXEC, 0644);
    if (fd >= 0) {
        close(fd);
    }
    return tried(fd);
}

int startProgram() {
    char* const argv[] = {const_cast<char*>("/bin/true"), nullptr};
    return tried(execv("/bin/true", argv));
}

int makeSocket() {
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd >= 0) {
        close(fd);
    }
    return tried(fd);
}

class ReaderFenceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char name[] = "/tmp/kwo-fence-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        root_ = name;
        fs::create_directories(root_ / "model" / "sub");
        fs::create_directories(root_ / "elsewhere");
        for (const fs::path& file :
             {root_ / "model" / "box.gltf", root_ / "model" / "sub" / "box.bin",
              root_ / "outside.bin", root_ / "elsewhere" / "real.gltf",
              root_ / "elsewhere" / "beside.bin"}) {
            std::ofstream(file) << "bytes\n";
        }
        fs::create_symlink(root_ / "elsewhere" / "real.gltf", root_ / "model" / "linked.gltf");
    }
    void TearDown() override { fs::remove_all(root_); }

    // Runs `body` in a child of its own (a fence is for good) and returns
    // what it wrote to the pipe it had before the fence, or "exit N".
    template <typename Body>
    std::string inChild(Body body) {
        int ends[2];
        EXPECT_EQ(pipe(ends), 0);
        const pid_t pid = fork();
        if (pid == 0) {
            close(ends[0]);
            const std::string said = body();
            const bool written =
                write(ends[1], said.data(), said.size()) == static_cast<ssize_t>(said.size());
            _exit(written ? 0 : 3);
        }
        close(ends[1]);
        std::string said;
        char chunk[512];
        for (ssize_t n; (n = read(ends[0], chunk, sizeof chunk)) > 0;) {
            said.append(chunk, static_cast<std::size_t>(n));
        }
        close(ends[0]);
        int status = 0;
        waitpid(pid, &status, 0);
        return WIFEXITED(status) && WEXITSTATUS(status) == 0
                   ? said
                   : "exit " + std::to_string(WEXITSTATUS(status));
    }

    fs::path root_;
};

std::string errorName(int error) {
    return error == 0        ? "ok"
           : error == EACCES ? "EACCES"
           : error == EPERM  ? "EPERM"
                             : std::to_string(error);
}

TEST_F(ReaderFenceTest, TheChildReadsOnlyBeneathTheModelsFolderAndNothingElse) {
    ASSERT_GT(kwo_host::landlockVersion(), 0) << "this kernel has no Landlock";
    const std::string said = inChild([&] {
        const kwo_host::ReaderFence fence = kwo_host::fenceReader(root_ / "model" / "box.gltf");
        const fs::path model = root_ / "model";
        const std::pair<const char*, int> cases[] = {
            {"read the model", openFor(model / "box.gltf", O_RDONLY)},
            {"read a companion below", openFor(model / "sub" / "box.bin", O_RDONLY)},
            {"list the folder", openFor(model, O_RDONLY | O_DIRECTORY)},
            {"read beside the folder", openFor(root_ / "outside.bin", O_RDONLY)},
            {"read /etc/passwd", openFor("/etc/passwd", O_RDONLY)},
            {"read /proc/self/environ", openFor("/proc/self/environ", O_RDONLY)},
            {"write the model", openFor(model / "box.gltf", O_WRONLY)},
            {"make a file", openFor(model / "new.bin", O_WRONLY | O_CREAT)},
            {"make a file in /tmp", openFor("/tmp/kwo-fence-new", O_WRONLY | O_CREAT)},
            {"make a socket", makeSocket()},
            {"start a program", startProgram()},
        };
        std::string text = "landlock " + std::to_string(fence.landlockAbi > 0) + ", seccomp " +
                           std::to_string(fence.seccomp) + "\n";
        for (const auto& [what, error] : cases) {
            text += std::string(what) + ": " + errorName(error) + "\n";
        }
        return text;
    });
    EXPECT_EQ(said, "landlock 1, seccomp 1\n"
                    "read the model: ok\n"
                    "read a companion below: ok\n"
                    "list the folder: ok\n"
                    "read beside the folder: EACCES\n"
                    "read /etc/passwd: EACCES\n"
                    "read /proc/self/environ: EACCES\n"
                    "write the model: EACCES\n"
                    "make a file: EACCES\n"
                    "make a file in /tmp: EACCES\n"
                    "make a socket: EPERM\n"
                    "start a program: EPERM\n");
}

TEST_F(ReaderFenceTest, AModelLinkedFromElsewhereIsReadButNotWhatLiesBesideIt) {
    const std::string said = inChild([&] {
        kwo_host::fenceReader(root_ / "model" / "linked.gltf");
        return errorName(openFor(root_ / "model" / "linked.gltf", O_RDONLY)) + " " +
               errorName(openFor(root_ / "elsewhere" / "beside.bin", O_RDONLY)) + " " +
               errorName(openFor(root_ / "model" / "sub" / "box.bin", O_RDONLY));
    });
    EXPECT_EQ(said, "ok EACCES ok");
}

// How a kernel without Landlock was tried: this process's child has Landlock
// hidden, its calls failing with ENOSYS as on Linux before 5.13.
TEST_F(ReaderFenceTest, WithoutLandlockTheChildSaysSoAndSeccompStillHolds) {
    const std::string said = inChild([&] {
        if (!kwo_test::hideLandlock()) {
            return std::string("cannot hide Landlock");
        }
        const kwo_host::ReaderFence fence = kwo_host::fenceReader(root_ / "model" / "box.gltf");
        return "landlock " + std::to_string(fence.landlockAbi) + ", seccomp " +
               std::to_string(fence.seccomp) + "; " + kwo_host::readerFenceText() + "; " +
               errorName(openFor(root_ / "outside.bin", O_RDONLY)) + " " + errorName(makeSocket()) +
               " " + errorName(startProgram());
    });
    EXPECT_EQ(said, "landlock 0, seccomp 1; this kernel has no Landlock (Linux 5.13 or later with "
                    "Landlock enabled): the reader opens files only from the model's folder by the "
                    "import's own rule; seccomp refuses it sockets and starting programs; ok EPERM "
                    "EPERM");
}

} // namespace
