// The fenced read on Windows: the child in a job that holds it to the limits
// and ends with its parent, its output through a pipe.
#include "fence_reply.hpp"
#include "fence_supervisor.hpp"
#include "fenced_read.hpp"
#include "files/program_path.hpp"
#include "out_of_memory.hpp"

#include <windows.h>

// psapi.dll's GetProcessMemoryInfo, which Windows XP has, rather than
// KERNEL32's K32 form (Windows 7 on).
#define PSAPI_VERSION 1
#include <psapi.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace kwo_host {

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

namespace {

struct Handle {
    HANDLE h = nullptr;
    ~Handle() {
        if (h != nullptr && h != INVALID_HANDLE_VALUE) {
            CloseHandle(h);
        }
    }
};

[[noreturn]] void systemFailed(const char* what) {
    readerFailed(std::string("cannot start the reader: ") + what + " failed (error " +
                 std::to_string(GetLastError()) + ")");
}

// A job that ends the child with it and holds it to the limits. It holds
// the child alone: no process of its own, none let out of the job (no
// breakaway flag is given).
void limitJob(HANDLE job, const FenceLimits& limits) {
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION info{};
    info.BasicLimitInformation.LimitFlags =
        JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE | JOB_OBJECT_LIMIT_PROCESS_MEMORY |
        JOB_OBJECT_LIMIT_PROCESS_TIME | JOB_OBJECT_LIMIT_ACTIVE_PROCESS;
    info.BasicLimitInformation.ActiveProcessLimit = 1;
    info.ProcessMemoryLimit = static_cast<SIZE_T>(
        std::min<unsigned long long>(limits.memoryBytes, static_cast<SIZE_T>(-1)));
    // In units of 100 ns; a second more than the wall clock's limit, as a backstop.
    info.BasicLimitInformation.PerProcessUserTimeLimit.QuadPart =
        static_cast<LONGLONG>((kwo_import::secondsLeft(limits) + 1.0) * 1e7);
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

} // namespace

kwo_import::SourceRecords readInChild(const std::filesystem::path& file, const FenceLimits& limits,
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
    const std::filesystem::path self = kwo_files::executablePath();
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
    const FenceClock::time_point deadline = limits.deadline;
    const unsigned long long most = mostReplyBytes(limits);
    std::string bytes;
    std::vector<char> chunk(1 << 16);
    for (;;) {
        if (stop != 0) {
            TerminateProcess(process.h, 1);
            throw kwo_import::ImportStopped{};
        }
        if (FenceClock::now() >= deadline) {
            TerminateProcess(process.h, 1);
            readerTookTooLong(file, limits);
        }
        if (committedBytes(process.h) > limits.memoryBytes) {
            TerminateProcess(process.h, 1);
            readerNeededTooMuch(file, limits);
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
        if (!gatherReply(bytes, chunk.data(), got, most)) {
            TerminateProcess(process.h, 1);
            return replyOf(bytes, file, most); // more than the budget holds: it says so
        }
    }
    const DWORD left = static_cast<DWORD>(std::max(
        0.0, std::chrono::duration<double, std::milli>(deadline - FenceClock::now()).count()));
    if (WaitForSingleObject(process.h, left) != WAIT_OBJECT_0) {
        TerminateProcess(process.h, 1);
        readerTookTooLong(file, limits);
    }
    DWORD status = 0;
    GetExitCodeProcess(process.h, &status);
    if (stop != 0) {
        throw kwo_import::ImportStopped{};
    }
    if (status == kOutOfMemory) {
        readerNeededTooMuch(file, limits);
    }
    if (status >= 0xC0000000u) {
        readerCrashed(file, exceptionName(status));
    }
    if (status != 0) {
        readerCrashed(file, "exit status " + std::to_string(status));
    }
    return replyOf(bytes, file, most);
}

} // namespace kwo_host
