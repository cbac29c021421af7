// What kwo-host needs from the operating system beyond standard C++: whether a
// stream is a terminal, where the program itself lies, putting a file into
// the staging folder, keeping standard output quiet for a while, and the
// message boxes the module has shown.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace kwo_host {

bool isTerminal(std::FILE* stream);

// The running program's own file.
std::filesystem::path executablePath();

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

// Message boxes are answered without a window and not echoed by the system;
// takeMessageBoxes hands over those shown since the last call, as
// "caption: text". Windows shows real boxes and keeps no record.
void quietMessageBoxes();
std::vector<std::string> takeMessageBoxes();

} // namespace kwo_host
