// What kwo-host needs from its console beyond standard C++: whether a stream
// is a terminal, its arguments and printed text as UTF-8, and every line it
// prints, cleaned. A line names files and quotes what files hold; here, once
// for all of them, a control character becomes "?" and a byte that is not
// UTF-8 "\xNN" (kwo_files::printableText), so that nothing a file or a name
// holds reaches the terminal as a command.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace kwo_host {

// One line, cleaned, and its line break.
void printLine(std::FILE* stream, std::string_view line);
// kwo-host's own failure, warning or note on standard error: "kwo-host: " first.
void printMessage(std::string_view message);
// A line drawn again in place (a progress bar): a carriage return, the text
// cleaned, no line break; endInPlace() ends it.
void printInPlace(std::FILE* stream, std::string_view text);
void endInPlace(std::FILE* stream);

bool isTerminal(std::FILE* stream);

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

} // namespace kwo_host
