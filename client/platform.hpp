// What kwo-host needs from the operating system beyond standard C++: whether a
// stream is a terminal, where the program itself lies, putting a file into
// the staging folder, keeping standard output quiet for a while, and the
// message boxes the module has shown.
#pragma once

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kwo_host {

bool isTerminal(std::FILE* stream);

// The running program's own file.
std::filesystem::path executablePath();

// The program's arguments as UTF-8 text, the program's name first. Windows
// hands main() arguments in the code page; they are taken from the wide
// command line there instead.
std::vector<std::string> utf8Arguments(int argc, char** argv);

// While one of these lives, a console shows the UTF-8 text the program
// prints (Windows; elsewhere terminals take UTF-8 already).
class Utf8Console {
  public:
    Utf8Console();
    ~Utf8Console();
    Utf8Console(const Utf8Console&) = delete;
    Utf8Console& operator=(const Utf8Console&) = delete;

  private:
    unsigned saved_ = 0;
};

// The module is 8-bit: on Windows the names it is handed and the path it is
// loaded from are text in the system's code page. codePageText gives that
// text of a name, or nothing when the code page cannot hold every character
// of it; pathFromCodePage reads such text back as a path. Elsewhere text is
// UTF-8 on both sides.
std::optional<std::string> codePageText(const std::filesystem::path& name);
std::filesystem::path pathFromCodePage(const std::string& text);
// "code page 1252" on Windows.
std::string codePageDescription();
// The path itself when the code page holds it, else its short (8.3) form
// when that has a short name; empty when neither can be said in the code page.
std::filesystem::path codePagePath(const std::filesystem::path& path);

// Makes target stand for source: a symbolic link, or a copy on Windows,
// where links need privileges most users lack.
void placeFile(const std::filesystem::path& source, const std::filesystem::path& target);

// Standard output goes nowhere while one of these lives.
class MutedStandardOutput {
  public:
    MutedStandardOutput();
    ~MutedStandardOutput();
    MutedStandardOutput(const MutedStandardOutput&) = delete;
    MutedStandardOutput& operator=(const MutedStandardOutput&) = delete;

  private:
    int saved_ = -1;
};

// From quietMessageBoxes on, the message boxes this thread shows are
// answered with OK at once: on Windows a hook reads and closes each real box
// as it comes up, elsewhere the stand-in answers without a window and echoes
// nothing. takeMessageBoxes hands over those shown since the last call, as
// "caption: text".
void quietMessageBoxes();
std::vector<std::string> takeMessageBoxes();

} // namespace kwo_host
