// What kwo-host needs from its console beyond standard C++: whether a stream
// is a terminal, its arguments and printed text as UTF-8, and every line it
// prints, cleaned: a control character becomes "?" and a byte that is not
// UTF-8 "\xNN" (kwo_files::printableText), once for all of them.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace kwo_host {

bool isTerminal(std::FILE* stream);

// The program's arguments as UTF-8 text, the program's name first. Windows
// hands main() arguments in the code page; they are taken from the wide
// command line there instead.
std::vector<std::string> utf8Arguments(int argc, char** argv);

// Every line kwo-host prints goes through these four. A line of what the
// program did, on standard output:
void printLine(const std::string& line);
// A line on standard error, "kwo-host: " first: a failure, a warning, a note.
void printMessage(const std::string& message);
// The one progress line, on standard error when it is a terminal: drawn over
// in place, moved out of the way of any line printed meanwhile, and ended
// (kept on the terminal, the next line below it) by endProgress.
void drawProgress(const std::string& text);
void endProgress();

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
