#include "console.hpp"

#include "files/printable_text.hpp"

#if defined(_WIN32)
#include <windows.h>
// windows.h comes first.
#include <io.h>
#include <shellapi.h>

#include "client/window_text.hpp"
#else
#include <unistd.h>
#endif

namespace kwo_host {

void printLine(std::FILE* stream, std::string_view line) {
    const std::string clean = kwo_files::printableText(line) + '\n';
    if (stream != stdout) {
        std::fflush(stdout); // what was printed first shows first
    }
    std::fwrite(clean.data(), 1, clean.size(), stream);
}

void printMessage(std::string_view message) {
    printLine(stderr, "kwo-host: " + std::string(message));
}

void printInPlace(std::FILE* stream, std::string_view text) {
    const std::string clean = '\r' + kwo_files::printableText(text);
    std::fwrite(clean.data(), 1, clean.size(), stream);
    std::fflush(stream);
}

void endInPlace(std::FILE* stream) {
    std::fputc('\n', stream);
    std::fflush(stream);
}

#if defined(_WIN32)

bool isTerminal(std::FILE* stream) {
    return _isatty(_fileno(stream)) != 0;
}

std::vector<std::string> utf8Arguments(int argc, char** argv) {
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr) {
        return std::vector<std::string>(argv, argv + argc);
    }
    std::vector<std::string> out;
    for (int i = 0; i < count; ++i) {
        out.push_back(kwo_client::utf8FromWide(wide[i]));
    }
    LocalFree(wide);
    return out;
}

Utf8Console::Utf8Console() : saved_(GetConsoleOutputCP()) {
    if (saved_ != 0) {
        SetConsoleOutputCP(CP_UTF8);
    }
}

Utf8Console::~Utf8Console() {
    if (saved_ != 0) {
        SetConsoleOutputCP(saved_);
    }
}

#else

bool isTerminal(std::FILE* stream) {
    return ::isatty(::fileno(stream)) != 0;
}

std::vector<std::string> utf8Arguments(int argc, char** argv) {
    return std::vector<std::string>(argv, argv + argc);
}

Utf8Console::Utf8Console() = default;
Utf8Console::~Utf8Console() = default;

#endif

} // namespace kwo_host
