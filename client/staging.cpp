#include "staging.hpp"

#include <array>
#include <atomic>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <system_error>

#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace kwo_client {

namespace {

constexpr int kAttempts = 100;

// The folders that exist, as a signal handler can reach them: fixed slots,
// each a path in plain characters that the handler reads only once written.
enum SlotState { kFree, kWriting, kReady };

struct Slot {
    std::atomic<int> state{kFree};
    char path[4096] = {};
};
std::array<Slot, 4> gFolders;

void remember(const std::filesystem::path& folder) {
    const std::string text = folder.string();
    if (text.size() >= sizeof Slot::path) {
        return;
    }
    for (Slot& slot : gFolders) {
        int expected = kFree;
        if (slot.state.compare_exchange_strong(expected, kWriting)) {
            std::memcpy(slot.path, text.c_str(), text.size() + 1);
            slot.state.store(kReady);
            return;
        }
    }
    // More than any program of ours makes at once: the destructor alone removes it.
}

void forget(const std::filesystem::path& folder) {
    for (Slot& slot : gFolders) {
        if (slot.state.load() == kReady && folder.string() == slot.path) {
            slot.state.store(kFree);
        }
    }
}

#if defined(_WIN32)

// Makes target stand for source: a copy, as links need privileges most
// Windows users lack.
void placeFile(const std::filesystem::path& source, const std::filesystem::path& target) {
    std::filesystem::copy_file(source, target);
}

// Windows runs a signal handler on a thread of its own, not inside the
// interrupted code: the library may be called.
void removeFolder(const char* path) {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

#else

// Makes target stand for source: a symbolic link.
void placeFile(const std::filesystem::path& source, const std::filesystem::path& target) {
    std::filesystem::create_symlink(std::filesystem::absolute(source), target);
}

// The staging folder holds files and links only. getdents64 rather than
// readdir, which may allocate.
void removeFolder(const char* path) {
    const int folder = ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) {
        return;
    }
    alignas(8) char buffer[4096];
    long got = 0;
    while ((got = ::syscall(SYS_getdents64, folder, buffer, sizeof buffer)) > 0) {
        bool removed = false;
        for (long at = 0; at < got;) {
            struct Entry {
                std::uint64_t inode;
                std::int64_t offset;
                unsigned short length;
                unsigned char type;
                char name[1];
            };
            const auto* entry = reinterpret_cast<const Entry*>(buffer + at);
            const char* name = entry->name;
            if (std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0) {
                removed = ::unlinkat(folder, name, 0) == 0 || removed;
            }
            at += entry->length;
        }
        if (removed) {
            ::lseek(folder, 0, SEEK_SET); // read again from the start of what is left
        }
    }
    ::close(folder);
    ::rmdir(path);
}

#endif

} // namespace

void abandonStagingFolders(int signal) {
    for (Slot& slot : gFolders) {
        if (slot.state.load() == kReady) {
            removeFolder(slot.path);
        }
    }
    std::signal(signal, SIG_DFL);
#if defined(_WIN32)
    std::raise(signal);
    std::_Exit(3);
#else
    // The handler's own signal is blocked while it runs.
    sigset_t own;
    sigemptyset(&own);
    sigaddset(&own, signal);
    sigprocmask(SIG_UNBLOCK, &own, nullptr);
    std::raise(signal);
    ::_exit(128 + signal);
#endif
}

StagingFolder::StagingFolder() {
    const std::filesystem::path base = std::filesystem::temp_directory_path();
    std::random_device seed;
    std::mt19937 pick(seed());
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        char name[32];
        std::snprintf(name, sizeof name, "kwo-host-%08x", static_cast<unsigned>(pick()));
        const std::filesystem::path candidate = base / name;
        // create_directory is false when the entry exists already: someone else's.
        if (std::filesystem::create_directory(candidate)) {
            path_ = candidate;
            remember(path_);
            return;
        }
    }
    throw std::filesystem::filesystem_error("no fresh staging folder", base,
                                            std::make_error_code(std::errc::file_exists));
}

StagingFolder::~StagingFolder() {
    forget(path_);
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::filesystem::path StagingFolder::place(const std::filesystem::path& source,
                                           const std::filesystem::path& name) {
    const std::filesystem::path target = path_ / name;
    placeFile(source, target);
    return target;
}

} // namespace kwo_client
