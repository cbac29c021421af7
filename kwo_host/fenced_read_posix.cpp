// The fenced read on Linux: the child forked and started again from
// kwo-host's own file, held to the limits by setrlimit, its output through
// a pipe, ended by a signal when its parent goes.
#include "fence_reply.hpp"
#include "fence_supervisor.hpp"
#include "fenced_read.hpp"
#include "out_of_memory.hpp"
#include "reader_exit_posix.hpp"

#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace kwo_host {

// A pipe may take only part of the bytes at a time, so each round goes on from where the last one
// stopped; an interrupted write is repeated.
bool writeOut(const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(STDOUT_FILENO, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

namespace {

// The child's stack: deep node trees are read by recursion.
constexpr unsigned long long kStackBytes = 256ull << 20;

[[noreturn]] void systemFailed(const char* what) {
    readerFailed(std::string("cannot start the reader: ") + what + ": " + std::strerror(errno));
}

// Sets the soft and the hard limit alike, so the child cannot raise its own limit again without
// privileges.
void setLimit(int resource, rlim_t value) {
    const rlimit limit{value, value};
    setrlimit(resource, &limit);
}

// With 2.3 seconds left this gives 3 + 1 = 4.
rlim_t cpuSeconds(const FenceLimits& limits) {
    // The wall clock's limit comes first; this one is for a parent gone.
    return static_cast<rlim_t>(std::ceil(kwo_import::secondsLeft(limits))) + 1;
}

// The environment of the child, prepared before the fork.
std::vector<std::string> childEnvironment(const FenceLimits& limits) {
    // Copied into strings of our own, which limitSanitizerMemory may change. It has to happen
    // before the fork, as allocating is not safe between fork and exec.
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        env.emplace_back(*e);
    }
    limitSanitizerMemory(env, limits);
    return env;
}

// In the child between fork and exec: only calls that are safe there.
[[noreturn]] void becomeReader(int writeEnd, char* const* argv, char* const* envp,
                               const FenceLimits& limits) {
    // The copy made by dup2 does not carry the close-on-exec flag, so standard output survives
    // execve while both original ends of the pipe close.
    if (dup2(writeEnd, STDOUT_FILENO) < 0) {
        _exit(127);
    }
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // AddressSanitizer reserves far more address space than it uses, so a limit on address space
    // would stop such a build at its start.
    if (!kAddressSanitizer) {
        setLimit(RLIMIT_AS, static_cast<rlim_t>(limits.memoryBytes));
    }
    // Set before execve, because the new program's memory is laid out around its stack limit.
    setLimit(RLIMIT_STACK, static_cast<rlim_t>(kStackBytes));
    // The soft limit sends SIGXCPU, which the parent reports as a read that took too long; the
    // hard limit kills one second later.
    const rlimit cpu{cpuSeconds(limits), cpuSeconds(limits) + 1};
    setrlimit(RLIMIT_CPU, &cpu);
    // Names the running program itself, even if its file has been renamed. execve returns only on
    // failure, and the parent reads 127 as a child that could not be started.
    execve("/proc/self/exe", argv, envp);
    _exit(127);
}

// Owns the child until it has been waited for: whichever way readInChild is left, exceptions
// included, the destructor kills and reaps a child still held.
struct Child {
    pid_t pid = -1;
    // Ends it now, if it runs.
    void kill() {
        // The test matters: kill with pid -1 would signal every process this one may signal.
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            wait();
        }
    }
    int wait() {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        // Once reaped, the number can belong to another process, so it is forgotten.
        pid = -1;
        return status;
    }
    ~Child() { kill(); }
};

std::string signalName(int signal) {
    switch (signal) {
    case SIGSEGV:
        return "segmentation fault";
    case SIGBUS:
        return "bus error";
    case SIGFPE:
        return "arithmetic exception";
    case SIGILL:
        return "illegal instruction";
    case SIGABRT:
        return "aborted";
    case SIGKILL:
        return "killed";
    case SIGSYS:
        return "a system call it may not make";
    case SIGTRAP:
        return "trap";
    default:
        return "signal " + std::to_string(signal);
    }
}

} // namespace

kwo_import::SourceRecords readInChild(const std::filesystem::path& file, const FenceLimits& limits,
                                      const volatile std::sig_atomic_t& stop) {
    std::string self = "kwo-host", command = kFencedReadCommand, path = file.string();
    char* argv[] = {self.data(), command.data(), path.data(), nullptr};
    std::vector<std::string> env = childEnvironment(limits);
    std::vector<char*> envp;
    // The pointers are taken only when env is complete; a vector that grew could move its strings
    // and leave them dangling.
    for (std::string& e : env) {
        envp.push_back(e.data());
    }
    envp.push_back(nullptr);

    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) {
        systemFailed("pipe");
    }
    Child child;
    child.pid = fork();
    if (child.pid == 0) {
        becomeReader(ends[1], argv, envp.data(), limits);
    }
    // While the parent held this end open, read would never report the end of the reply.
    close(ends[1]);
    if (child.pid < 0) {
        close(ends[0]);
        systemFailed("fork");
    }

    const unsigned long long most = mostReplyBytes(limits);
    std::string bytes;
    std::vector<char> chunk(1 << 16);
    bool timedOut = false;
    bool overBudget = false;
    for (;;) {
        if (stop != 0) {
            break;
        }
        // Milliseconds rounded up: a read ends at its deadline, not before.
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(limits.deadline - FenceClock::now());
        if (left.count() <= 0) {
            timedOut = true;
            break;
        }
        // A signal cuts the wait short; a stop is seen within 100 ms anyway.
        pollfd ready{ends[0], POLLIN, 0};
        // Waits at most 100 ms a turn: 2500 ms left gives 100, and 40 ms left gives 40. A timeout
        // or an error leads back to the checks of stop and deadline.
        if (poll(&ready, 1, static_cast<int>(std::min<long long>(left.count(), 100))) <= 0) {
            continue;
        }
        const ssize_t n = read(ends[0], chunk.data(), chunk.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // Nothing more to read means the child has closed its end, not that it has succeeded; the
        // exit status decides that below.
        if (n <= 0) {
            break;
        }
        if (!gatherReply(bytes, chunk.data(), static_cast<std::size_t>(n), most)) {
            overBudget = true; // replyOf says so
            break;
        }
    }
    close(ends[0]);
    // The child is killed and reaped before anything is thrown, and a stop takes precedence over a
    // deadline that has also passed.
    if (stop != 0 || timedOut || overBudget) {
        child.kill();
        if (stop != 0) {
            throw kwo_import::ImportStopped{};
        }
        if (timedOut) {
            readerTookTooLong(file, limits);
        }
        // This ends in a throw: more than `most` bytes came after the length, so the length is
        // either above `most` or differs from what came.
        return replyOf(bytes, file, most);
    }
    // A child can close its output and keep running, so its exit is awaited under the same
    // deadline.
    const std::optional<int> ended = exitWithin(child.pid, limits.deadline, stop);
    if (!ended) {
        child.kill();
        if (stop != 0) {
            throw kwo_import::ImportStopped{};
        }
        readerTookTooLong(file, limits);
    }
    // The exit status has been collected, so the destructor must not signal this number any more.
    child.pid = -1;
    const int status = *ended;
    if (stop != 0) {
        throw kwo_import::ImportStopped{};
    }
    // A child ended by a signal has no exit code, so this comes before WEXITSTATUS.
    if (WIFSIGNALED(status)) {
        if (WTERMSIG(status) == SIGXCPU) {
            readerTookTooLong(file, limits);
        }
        readerCrashed(file, signalName(WTERMSIG(status)));
    }
    const int code = WEXITSTATUS(status);
    if (code == kOutOfMemory) {
        readerNeededTooMuch(file, limits);
    }
    if (code == kSanitizerFault) {
        readerCrashed(file, "a fault the sanitizers report above");
    }
    if (code != 0) {
        readerCrashed(file, code == 127 ? "it could not be started"
                                        : "exit status " + std::to_string(code));
    }
    // Reached only on exit status 0: a child that failed is judged by how it ended, whatever it
    // wrote.
    return replyOf(bytes, file, most);
}

} // namespace kwo_host
