#include "platform.hpp"

#if defined(_WIN32)
#include <windows.h>
// windows.h comes first.
#include <fcntl.h>
#include <io.h>
#else
#include "host/linux_win32/win32_test.hpp"

#include <fcntl.h>
#include <unistd.h>
#endif

namespace kwo_host {

#if defined(_WIN32)

bool isTerminal(std::FILE* stream) {
    return _isatty(_fileno(stream)) != 0;
}

std::filesystem::path executablePath() {
    char buffer[MAX_PATH + 1] = {};
    const DWORD length = GetModuleFileNameA(nullptr, buffer, MAX_PATH);
    return length > 0 && length < MAX_PATH ? std::filesystem::path(buffer)
                                           : std::filesystem::path();
}

void placeFile(const std::filesystem::path& source, const std::filesystem::path& target) {
    std::filesystem::copy_file(source, target);
}

MutedStandardOutput::MutedStandardOutput() {
    std::fflush(stdout);
    const int quiet = _open("NUL", _O_WRONLY);
    if (quiet < 0) {
        return;
    }
    saved_ = _dup(_fileno(stdout));
    if (saved_ >= 0) {
        _dup2(quiet, _fileno(stdout));
    }
    _close(quiet);
}

MutedStandardOutput::~MutedStandardOutput() {
    if (saved_ >= 0) {
        std::fflush(stdout);
        _dup2(saved_, _fileno(stdout));
        _close(saved_);
    }
}

void quietMessageBoxes() {}

std::vector<std::string> takeMessageBoxes() {
    return {};
}

#else

bool isTerminal(std::FILE* stream) {
    return ::isatty(::fileno(stream)) != 0;
}

std::filesystem::path executablePath() {
    std::error_code error;
    return std::filesystem::read_symlink("/proc/self/exe", error);
}

void placeFile(const std::filesystem::path& source, const std::filesystem::path& target) {
    std::filesystem::create_symlink(std::filesystem::absolute(source), target);
}

MutedStandardOutput::MutedStandardOutput() {
    std::fflush(stdout);
    const int quiet = ::open("/dev/null", O_WRONLY);
    if (quiet < 0) {
        return;
    }
    saved_ = ::dup(STDOUT_FILENO);
    if (saved_ >= 0) {
        ::dup2(quiet, STDOUT_FILENO);
    }
    ::close(quiet);
}

MutedStandardOutput::~MutedStandardOutput() {
    if (saved_ >= 0) {
        std::fflush(stdout);
        ::dup2(saved_, STDOUT_FILENO);
        ::close(saved_);
    }
}

void quietMessageBoxes() {
    kwo_win32::setMessageBoxEcho(false);
}

std::vector<std::string> takeMessageBoxes() {
    std::vector<std::string> out;
    for (const kwo_win32::ShownMessageBox& box : kwo_win32::takeShownMessageBoxes()) {
        out.push_back(box.caption + ": " + box.text);
    }
    return out;
}

#endif

} // namespace kwo_host
