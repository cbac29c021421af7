#include "console.hpp"

#include "files/printable_text.hpp"

#include <algorithm>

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

namespace {

// The width of the progress line on the terminal now; 0 for none.
std::size_t progressShown = 0;

void clearProgress() {
    if (progressShown > 0) {
        std::fprintf(stderr, "\r%*s\r", static_cast<int>(progressShown), "");
        progressShown = 0;
    }
}

// Every line is printed as kwo_files::printableText makes it: a line names
// files and quotes what files hold, and none of that may reach the terminal
// as a command.
void writeClean(std::FILE* stream, const std::string& text, const char* end) {
    const std::string clean = kwo_files::printableText(text) + end;
    std::fwrite(clean.data(), 1, clean.size(), stream);
}

} // namespace

void printLine(const std::string& line) {
    clearProgress();
    writeClean(stdout, line, "\n");
    std::fflush(stdout);
}

void printMessage(const std::string& message) {
    clearProgress();
    std::fflush(stdout);
    writeClean(stderr, "kwo-host: " + message, "\n");
    std::fflush(stderr);
}

void drawProgress(const std::string& line) {
    const std::string text = kwo_files::printableText(line);
    const std::size_t width = text.size();
    // Spaces cover what is left of a longer line before.
    const int covered = progressShown > width ? static_cast<int>(progressShown - width) : 0;
    std::fprintf(stderr, "\r%s%*s", text.c_str(), covered, "");
    if (covered > 0) {
        std::fprintf(stderr, "\r%s", text.c_str());
    }
    std::fflush(stderr);
    progressShown = std::max(width, std::size_t{1});
}

void endProgress() {
    if (progressShown > 0) {
        std::fputc('\n', stderr);
        std::fflush(stderr);
        progressShown = 0;
    }
}

} // namespace kwo_host
