#include "fenced_read.hpp"

#include "client/path_text.hpp"
#include "client/platform.hpp"
#include "import/clean_text.hpp"
#include "import/records_codec.hpp"
#include "import/source_scene.hpp"

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#if defined(_WIN32)
#include <windows.h>

// psapi.dll's GetProcessMemoryInfo, which Windows XP has, rather than
// KERNEL32's K32 form (Windows 7 on).
#define PSAPI_VERSION 1
#include <psapi.h>
#else
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KWO_HOST_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define KWO_HOST_ASAN 1
#endif
#if defined(KWO_HOST_ASAN)
#include <sanitizer/asan_interface.h>
#include <sanitizer/common_interface_defs.h>
#endif

namespace kwo_host {

namespace fs = std::filesystem;
using kwo_import::ImportFailure;

const char* const kFencedReadCommand = "fenced-read";

namespace {

// The child's exit status when an allocation failed: the memory limit.
constexpr int kOutOfMemory = 86;
// And when the sanitizers found a fault in it, in a build with them.
constexpr int kSanitizerFault = 87;
// The child's stack: deep node trees are read by recursion.
constexpr unsigned long long kStackBytes = 256ull << 20;

// The reply: its length, then 'R' and the records or 'F' and a message.
constexpr char kRecords = 'R';
constexpr char kFailure = 'F';

using Clock = std::chrono::steady_clock;

[[noreturn]] void fail(const std::string& message) {
    throw kwo_import::ReaderFailure(message);
}

std::string quoted(const fs::path& file) {
    return kwo_import::cleanText(kwo_host::utf8Of(file));
}

std::string secondsText(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%g s", seconds);
    return text;
}

[[noreturn]] void tookTooLong(const fs::path& file, const FenceLimits& limits) {
    fail("assimp took longer than " + secondsText(limits.seconds) + " reading " + quoted(file) +
         " (give it more with --timeout)");
}

[[noreturn]] void neededTooMuch(const fs::path& file, const FenceLimits& limits) {
    fail("assimp needs more than " + memoryText(limits.memoryBytes) + " to read " + quoted(file) +
         " (give it more with --memory)");
}

[[noreturn]] void crashed(const fs::path& file, const std::string& how) {
    fail("assimp crashed reading " + quoted(file) + " (" + how + ")");
}

// What the child wrote, read back: records, or the reader's own failure.
kwo_import::SourceRecords replyOf(const std::string& bytes, const fs::path& file) {
    std::uint64_t length = 0;
    if (bytes.size() < sizeof length + 1) {
        crashed(file, "it ended without its records");
    }
    std::memcpy(&length, bytes.data(), sizeof length);
    if (length != bytes.size() - sizeof length) {
        crashed(file, "its reply was cut short");
    }
    const char kind = bytes[sizeof length];
    const std::string_view body = std::string_view(bytes).substr(sizeof length + 1);
    if (kind == kFailure) {
        throw ImportFailure(std::string(body));
    }
    return kwo_import::decodeRecords(body);
}

// The length and the kind, written before the body.
std::string replyHead(char kind, const std::string& body) {
    const std::uint64_t length = body.size() + 1;
    std::string head(reinterpret_cast<const char*>(&length), sizeof length);
    head += kind;
    return head;
}

// Room for the whole reply once its length has come: a large model's
// records are hundreds of megabytes.
void reserveForReply(std::string& bytes) {
    std::uint64_t length = 0;
    if (bytes.size() >= sizeof length && bytes.capacity() < (std::size_t{1} << 20)) {
        std::memcpy(&length, bytes.data(), sizeof length);
        bytes.reserve(static_cast<std::size_t>(
            std::min<std::uint64_t>(length + sizeof length, std::uint64_t{1} << 33)));
    }
}

extern "C" void outOfMemory() {
    std::_Exit(kOutOfMemory);
}

#if defined(KWO_HOST_ASAN)
// ASan's own allocator stands for the address-space limit, whose shadow
// memory would not fit under it: its reports of memory run out, and its
// watch on the resident size, end the child as a failed allocation would;
// any other report (UBSan's too) stays a crash.
volatile bool sawOtherReport = false;
volatile bool sawMemoryReport = false;
extern "C" void onAsanReport(const char* report) {
    const bool memory = std::strstr(report, "out-of-memory") != nullptr ||
                        std::strstr(report, "allocation-size-too-big") != nullptr;
    sawMemoryReport = memory;
    sawOtherReport = !memory;
}

// The watch on the resident size dies without a report, from a thread of
// its own; UBSan's reports die on the thread that found the fault.
bool onTheWatchThread() {
    return static_cast<pid_t>(syscall(SYS_gettid)) != getpid();
}

extern "C" void onAsanDeath() {
    const bool memory = sawMemoryReport || (!sawOtherReport && onTheWatchThread());
    std::_Exit(memory ? kOutOfMemory : kSanitizerFault);
}
#endif

void catchOutOfMemory() {
    std::set_new_handler(outOfMemory);
#if defined(KWO_HOST_ASAN)
    __asan_set_error_report_callback(onAsanReport);
    __sanitizer_set_death_callback(onAsanDeath);
#endif
}

#if defined(_WIN32)

bool writeOut(const std::string& bytes) {
    const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    std::size_t done = 0;
    while (done < bytes.size()) {
        DWORD written = 0;
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1 << 20));
        if (!WriteFile(out, bytes.data() + done, chunk, &written, nullptr)) {
            return false;
        }
        done += written;
    }
    return true;
}

struct Handle {
    HANDLE h = nullptr;
    ~Handle() {
        if (h != nullptr && h != INVALID_HANDLE_VALUE) {
            CloseHandle(h);
        }
    }
};

[[noreturn]] void systemFailed(const char* what) {
    fail(std::string("cannot start the reader: ") + what + " failed (error " +
         std::to_string(GetLastError()) + ")");
}

// A job that ends the child with it and holds it to the limits.
void limitJob(HANDLE job, const FenceLimits& limits) {
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION info{};
    info.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE |
                                            JOB_OBJECT_LIMIT_PROCESS_MEMORY |
                                            JOB_OBJECT_LIMIT_PROCESS_TIME;
    info.ProcessMemoryLimit = static_cast<SIZE_T>(
        std::min<unsigned long long>(limits.memoryBytes, static_cast<SIZE_T>(-1)));
    // In units of 100 ns; a second more than the wall clock's limit, as a backstop.
    info.BasicLimitInformation.PerProcessUserTimeLimit.QuadPart =
        static_cast<LONGLONG>((limits.seconds + 1.0) * 1e7);
    if (!SetInformationJobObject(job, JobObjectExtendedLimitInformation, &info, sizeof info)) {
        systemFailed("SetInformationJobObject");
    }
}

// The child's committed memory, watched as well as limited: Wine keeps no
// job's memory limit. (Wine fills only the shorter form of the counters.)
unsigned long long committedBytes(HANDLE process) {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    if (!GetProcessMemoryInfo(process, &counters, sizeof counters)) {
        return 0;
    }
    return counters.PagefileUsage;
}

std::string exceptionName(DWORD code) {
    switch (code) {
    case EXCEPTION_ACCESS_VIOLATION:
        return "access violation";
    case EXCEPTION_STACK_OVERFLOW:
        return "stack overflow";
    case EXCEPTION_INT_DIVIDE_BY_ZERO:
        return "division by zero";
    case EXCEPTION_ILLEGAL_INSTRUCTION:
        return "illegal instruction";
    default:
        break;
    }
    char text[48];
    std::snprintf(text, sizeof text, "exception 0x%08lX", static_cast<unsigned long>(code));
    return text;
}

kwo_import::SourceRecords readInChild(const fs::path& file, const FenceLimits& limits,
                                      const volatile std::sig_atomic_t& stop) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    Handle readEnd, writeEnd;
    if (!CreatePipe(&readEnd.h, &writeEnd.h, &inherit, 0) ||
        !SetHandleInformation(readEnd.h, HANDLE_FLAG_INHERIT, 0)) {
        systemFailed("CreatePipe");
    }
    Handle job{CreateJobObjectW(nullptr, nullptr)};
    if (job.h == nullptr) {
        systemFailed("CreateJobObject");
    }
    limitJob(job.h, limits);

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = writeEnd.h;
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    // Windows file names hold no quotes, so quoting each argument is enough.
    const fs::path self = executablePath();
    std::wstring line =
        L"\"" + self.wstring() + L"\" " +
        std::wstring(kFencedReadCommand, kFencedReadCommand + std::strlen(kFencedReadCommand)) +
        L" \"" + file.wstring() + L"\"";
    PROCESS_INFORMATION child{};
    if (!CreateProcessW(self.c_str(), line.data(), nullptr, nullptr, TRUE, CREATE_SUSPENDED,
                        nullptr, nullptr, &startup, &child)) {
        systemFailed("CreateProcess");
    }
    Handle process{child.hProcess}, thread{child.hThread};
    if (!AssignProcessToJobObject(job.h, process.h)) {
        TerminateProcess(process.h, 1);
        systemFailed("AssignProcessToJobObject");
    }
    ResumeThread(thread.h);
    CloseHandle(writeEnd.h);
    writeEnd.h = nullptr;

    // A pipe of the console kind waits without a timeout: it is polled.
    const Clock::time_point deadline =
        Clock::now() +
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(limits.seconds));
    std::string bytes;
    std::vector<char> chunk(1 << 16);
    for (;;) {
        if (stop != 0) {
            TerminateProcess(process.h, 1);
            throw kwo_import::ImportStopped{};
        }
        if (Clock::now() > deadline) {
            TerminateProcess(process.h, 1);
            tookTooLong(file, limits);
        }
        if (committedBytes(process.h) > limits.memoryBytes) {
            TerminateProcess(process.h, 1);
            neededTooMuch(file, limits);
        }
        DWORD available = 0;
        if (!PeekNamedPipe(readEnd.h, nullptr, 0, nullptr, &available, nullptr)) {
            break; // the child closed its end
        }
        if (available == 0) {
            Sleep(10);
            continue;
        }
        DWORD got = 0;
        if (!ReadFile(readEnd.h, chunk.data(),
                      std::min<DWORD>(available, static_cast<DWORD>(chunk.size())), &got,
                      nullptr) ||
            got == 0) {
            break;
        }
        bytes.append(chunk.data(), got);
        reserveForReply(bytes);
    }
    const DWORD left = static_cast<DWORD>(
        std::max(0.0, std::chrono::duration<double, std::milli>(deadline - Clock::now()).count()));
    if (WaitForSingleObject(process.h, left) != WAIT_OBJECT_0) {
        TerminateProcess(process.h, 1);
        tookTooLong(file, limits);
    }
    DWORD status = 0;
    GetExitCodeProcess(process.h, &status);
    if (stop != 0) {
        throw kwo_import::ImportStopped{};
    }
    if (status == kOutOfMemory) {
        neededTooMuch(file, limits);
    }
    if (status >= 0xC0000000u) {
        crashed(file, exceptionName(status));
    }
    if (status != 0) {
        crashed(file, "exit status " + std::to_string(status));
    }
    return replyOf(bytes, file);
}

#else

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

[[noreturn]] void systemFailed(const char* what) {
    fail(std::string("cannot start the reader: ") + what + ": " + std::strerror(errno));
}

void setLimit(int resource, rlim_t value) {
    const rlimit limit{value, value};
    setrlimit(resource, &limit);
}

rlim_t cpuSeconds(const FenceLimits& limits) {
    // The wall clock's limit comes first; this one is for a parent gone.
    return static_cast<rlim_t>(std::ceil(limits.seconds)) + 1;
}

// The environment of the child, prepared before the fork.
std::vector<std::string> childEnvironment(const FenceLimits& limits) {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        env.emplace_back(*e);
    }
#if defined(KWO_HOST_ASAN)
    const std::string mb = std::to_string(limits.memoryBytes >> 20);
    std::string options = "ASAN_OPTIONS=";
    for (auto it = env.begin(); it != env.end(); ++it) {
        if (it->rfind(options, 0) == 0) {
            options = *it + ":";
            env.erase(it);
            break;
        }
    }
    env.push_back(options + "max_allocation_size_mb=" + mb + ":hard_rss_limit_mb=" + mb);
#else
    (void)limits;
#endif
    return env;
}

// In the child between fork and exec: only calls that are safe there.
[[noreturn]] void becomeReader(int writeEnd, char* const* argv, char* const* envp,
                               const FenceLimits& limits) {
    if (dup2(writeEnd, STDOUT_FILENO) < 0) {
        _exit(127);
    }
    prctl(PR_SET_PDEATHSIG, SIGKILL);
#if !defined(KWO_HOST_ASAN)
    setLimit(RLIMIT_AS, static_cast<rlim_t>(limits.memoryBytes));
#endif
    setLimit(RLIMIT_STACK, static_cast<rlim_t>(kStackBytes));
    const rlimit cpu{cpuSeconds(limits), cpuSeconds(limits) + 1};
    setrlimit(RLIMIT_CPU, &cpu);
    signal(SIGINT, SIG_DFL);
    signal(SIGTERM, SIG_DFL);
    execve("/proc/self/exe", argv, envp);
    _exit(127);
}

struct Child {
    pid_t pid = -1;
    // Ends it now, if it runs.
    void kill() {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            wait();
        }
    }
    int wait() {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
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
    default:
        return "signal " + std::to_string(signal);
    }
}

kwo_import::SourceRecords readInChild(const fs::path& file, const FenceLimits& limits,
                                      const volatile std::sig_atomic_t& stop) {
    std::string self = "kwo-host", command = kFencedReadCommand, path = file.string();
    char* argv[] = {self.data(), command.data(), path.data(), nullptr};
    std::vector<std::string> env = childEnvironment(limits);
    std::vector<char*> envp;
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
    close(ends[1]);
    if (child.pid < 0) {
        close(ends[0]);
        systemFailed("fork");
    }

    const Clock::time_point deadline =
        Clock::now() +
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(limits.seconds));
    std::string bytes;
    std::vector<char> chunk(1 << 16);
    bool timedOut = false;
    for (;;) {
        if (stop != 0) {
            break;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            timedOut = true;
            break;
        }
        // A signal cuts the wait short; a stop is seen within 100 ms anyway.
        pollfd ready{ends[0], POLLIN, 0};
        if (poll(&ready, 1, static_cast<int>(std::min<long long>(left.count(), 100))) <= 0) {
            continue;
        }
        const ssize_t n = read(ends[0], chunk.data(), chunk.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        bytes.append(chunk.data(), static_cast<std::size_t>(n));
        reserveForReply(bytes);
    }
    close(ends[0]);
    if (stop != 0 || timedOut) {
        child.kill();
        if (stop != 0) {
            throw kwo_import::ImportStopped{};
        }
        tookTooLong(file, limits);
    }
    const int status = child.wait();
    if (stop != 0) {
        throw kwo_import::ImportStopped{};
    }
    if (WIFSIGNALED(status)) {
        if (WTERMSIG(status) == SIGXCPU) {
            tookTooLong(file, limits);
        }
        crashed(file, signalName(WTERMSIG(status)));
    }
    const int code = WEXITSTATUS(status);
    if (code == kOutOfMemory) {
        neededTooMuch(file, limits);
    }
    if (code == kSanitizerFault) {
        crashed(file, "a fault the sanitizers report above");
    }
    if (code != 0) {
        crashed(file,
                code == 127 ? "it could not be started" : "exit status " + std::to_string(code));
    }
    return replyOf(bytes, file);
}

#endif

// Nothing is asked of the child but to read: a stop is the parent's to act on.
struct NoProgress : kwo_import::ImportProgress {};

} // namespace

FenceLimits defaultFenceLimits() {
    constexpr unsigned long long kGiB = 1ull << 30;
    return {sizeof(void*) >= 8 ? 8 * kGiB : 3 * kGiB / 2, 120.0};
}

std::string memoryText(unsigned long long bytes) {
    constexpr unsigned long long kMiB = 1ull << 20;
    char text[48];
    if (bytes >= 1024 * kMiB) {
        std::snprintf(text, sizeof text, "%g GiB", static_cast<double>(bytes) / (1024.0 * kMiB));
    } else if (bytes >= kMiB) {
        std::snprintf(text, sizeof text, "%g MiB", static_cast<double>(bytes) / kMiB);
    } else {
        std::snprintf(text, sizeof text, "%llu bytes", bytes);
    }
    return text;
}

std::optional<unsigned long long> parseMemory(const std::string& text) {
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (end == text.c_str() || !std::isfinite(value) || value <= 0) {
        return std::nullopt;
    }
    const std::string unit = end;
    double scale = 1;
    if (unit == "K" || unit == "k" || unit == "KiB") {
        scale = 1024.0;
    } else if (unit == "M" || unit == "m" || unit == "MiB") {
        scale = 1024.0 * 1024.0;
    } else if (unit == "G" || unit == "g" || unit == "GiB") {
        scale = 1024.0 * 1024.0 * 1024.0;
    } else if (!unit.empty()) {
        return std::nullopt;
    }
    const double bytes = value * scale;
    if (bytes >= 18e18) {
        return std::nullopt;
    }
    return static_cast<unsigned long long>(bytes);
}

kwo_import::SourceRecords readFenced(const fs::path& file, const FenceLimits& limits,
                                     const volatile std::sig_atomic_t& stop,
                                     kwo_import::ImportProgress& progress) {
    progress.begin("reading", 1);
    kwo_import::SourceRecords records = readInChild(file, limits, stop);
    progress.advance(1);
    return records;
}

[[noreturn]] int runFencedRead(const fs::path& file) {
    catchOutOfMemory();
    NoProgress quiet;
    char kind = kRecords;
    std::string body;
    try {
        body = kwo_import::encodeRecords(kwo_import::readSourceRecords(file, quiet));
    } catch (const ImportFailure& failure) {
        kind = kFailure;
        body = failure.what();
    }
    const bool written = writeOut(replyHead(kind, body)) && writeOut(body);
    // Nothing is left to do: the scene's memory goes with the process, at once.
    std::fflush(stderr);
    std::_Exit(written ? 0 : 1);
}

} // namespace kwo_host
