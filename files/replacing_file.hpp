// Every file our programs write (a model, a picture, a frame, a settings
// block) goes through here, so one rule holds for all of them: a missing
// name or a regular file is written, through a symlink to its target with the
// link kept; anything else is refused. The new contents go to a temporary
// file in the same folder, put in place only when whole: a failure, or the
// program stopping, never leaves half a file, and a file that was there
// stays until the new one replaces it, with its mode.
#pragma once

#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace kwo_files {

struct OutputFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Throws OutputFailure "cannot write TARGET: WHY", the name cleaned and cut
// as any quote.
[[noreturn]] void cannotWrite(const std::filesystem::path& target, const std::string& why);

class ReplacingFile {
  public:
    // Throws OutputFailure when the target may not be written or no
    // temporary file can be made.
    explicit ReplacingFile(std::filesystem::path target);
    // Without commit(), the temporary file goes.
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    std::FILE* get() const { return file_; }

    // Closes the file and puts it in the target's place; throws OutputFailure.
    void commit();

  private:
    void openTemporary();
    void name();

    std::filesystem::path target_;    // as given, for messages
    std::filesystem::path written_;   // the entry replaced: symlinks followed
    std::filesystem::path temporary_; // empty while the file has no name
    std::FILE* file_ = nullptr;
    bool keepMode_ = false;
    unsigned mode_ = 0;
};

// bytes as the whole of file, by the rules above.
void replaceFileWith(const std::filesystem::path& file, const void* bytes, std::size_t size);

} // namespace kwo_files
