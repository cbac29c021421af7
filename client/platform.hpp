// The system as the module meets it while a program of ours drives it: the
// code page its names are text in, the standard output it prints on, the
// message boxes it shows.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kwo_client {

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

} // namespace kwo_client
