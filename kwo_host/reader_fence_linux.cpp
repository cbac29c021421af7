// The reader child's fence on Linux: Landlock through its three system
// calls (linux/landlock.h), and a seccomp filter written as a plain BPF
// program (linux/seccomp.h, linux/filter.h). The filter is a short list of
// refused calls, so a library for it would add a package to every build
// machine and nothing the eleven instructions below do not.
#include "reader_fence.hpp"

#include "out_of_memory.hpp"

#include <cerrno>
#include <cstddef>
#include <fcntl.h>
#include <iterator>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/landlock.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

namespace kwo_host {

namespace {

// Rights of later ABIs than this system's headers know.
constexpr __u64 kTruncate = 1ull << 14; // ABI 3
constexpr __u64 kIoctlDev = 1ull << 15; // ABI 5

constexpr __u64 kRead = LANDLOCK_ACCESS_FS_READ_FILE | LANDLOCK_ACCESS_FS_READ_DIR;

// Every right of the file system the kernel's ABI handles: what the ruleset
// does not allow is then refused.
__u64 handledRights(int abi) {
    __u64 rights = (LANDLOCK_ACCESS_FS_MAKE_SYM << 1) - 1;
    if (abi >= 2) {
        rights |= LANDLOCK_ACCESS_FS_REFER;
    }
    if (abi >= 3) {
        rights |= kTruncate;
    }
    if (abi >= 5) {
        rights |= kIoctlDev;
    }
    return rights;
}

bool allowBeneath(int ruleset, const std::filesystem::path& where, __u64 rights) {
    // O_PATH opens nothing for reading: a FIFO does not wait here either.
    const int fd = open(where.c_str(), O_PATH | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    landlock_path_beneath_attr rule{};
    rule.allowed_access = rights;
    rule.parent_fd = fd;
    const long added =
        syscall(SYS_landlock_add_rule, ruleset, LANDLOCK_RULE_PATH_BENEATH, &rule, 0);
    close(fd);
    return added == 0;
}

// Read beneath the model's folder and the model file itself (which a link
// may have elsewhere); nothing else, no writes anywhere.
bool applyLandlock(const std::filesystem::path& model, int abi) {
    landlock_ruleset_attr attributes{};
    attributes.handled_access_fs = handledRights(abi);
    const int ruleset =
        static_cast<int>(syscall(SYS_landlock_create_ruleset, &attributes, sizeof attributes, 0));
    if (ruleset < 0) {
        return false;
    }
    const std::filesystem::path folder =
        model.has_parent_path() ? model.parent_path() : std::filesystem::path(".");
    bool ruled = allowBeneath(ruleset, folder, kRead);
    // A model that is not there is not read: no rule is needed for it.
    allowBeneath(ruleset, model, LANDLOCK_ACCESS_FS_READ_FILE);
#if defined(KWO_HOST_ASAN)
    // The sanitizers read the process's own maps for a report, and its
    // resident size for their memory limit.
    allowBeneath(ruleset, "/proc/self/maps", LANDLOCK_ACCESS_FS_READ_FILE);
    allowBeneath(ruleset, "/proc/self/statm", LANDLOCK_ACCESS_FS_READ_FILE);
#endif
    ruled = ruled && prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
            syscall(SYS_landlock_restrict_self, ruleset, 0) == 0;
    close(ruleset);
    return ruled;
}

#if defined(__x86_64__)
constexpr __u32 kArchitecture = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr __u32 kArchitecture = AUDIT_ARCH_AARCH64;
#endif

#if defined(__x86_64__) || defined(__aarch64__)
// No sockets, no programs started: they fail with EPERM. A call of another
// architecture's table (int 0x80 on x86-64) ends the process.
bool applySeccomp() {
    static constexpr long kRefused[] = {SYS_socket,  SYS_socketpair, SYS_connect,
                                        SYS_bind,    SYS_listen,     SYS_accept,
                                        SYS_accept4, SYS_execve,     SYS_execveat};
    constexpr auto kCount = static_cast<unsigned char>(std::size(kRefused));
    std::vector<sock_filter> program = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kArchitecture, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
#if defined(__x86_64__)
        // The x32 table: the same calls under other numbers.
        BPF_JUMP(BPF_JMP | BPF_JGE | BPF_K, 0x40000000u, kCount + 1, 0),
#endif
    };
    for (unsigned char i = 0; i < kCount; ++i) {
        program.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<__u32>(kRefused[i]),
                                   static_cast<unsigned char>(kCount - i), 0));
    }
    program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EPERM & SECCOMP_RET_DATA)));
    const sock_fprog filter{static_cast<unsigned short>(program.size()), program.data()};
    return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter, 0, 0) == 0;
}
#else
bool applySeccomp() {
    return false;
}
#endif

} // namespace

int landlockVersion() {
    const long abi =
        syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);
    return abi > 0 ? static_cast<int>(abi) : 0;
}

ReaderFence fenceReader(const std::filesystem::path& model) {
    ReaderFence fence;
    const int abi = landlockVersion();
    if (abi > 0 && applyLandlock(model, abi)) {
        fence.landlockAbi = abi;
    }
    fence.seccomp = applySeccomp();
    return fence;
}

std::string readerFenceText() {
    const int abi = landlockVersion();
    const std::string files =
        abi > 0 ? "Landlock (ABI " + std::to_string(abi) +
                      ") lets the reader read only the model and beneath its folder, and write "
                      "nowhere"
                : "this kernel has no Landlock (Linux 5.13 or later with Landlock enabled): the "
                  "reader opens files only from the model's folder by the import's own rule";
#if defined(__x86_64__) || defined(__aarch64__)
    return files + "; seccomp refuses it sockets and starting programs";
#else
    return files + "; no seccomp filter is built for this processor";
#endif
}

} // namespace kwo_host
