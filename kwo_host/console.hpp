// What kwo-host needs from its console beyond standard C++: whether a stream
// is a terminal, and its arguments and printed text as UTF-8.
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
