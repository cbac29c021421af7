#include "console.hpp"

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
