// A file written under a temporary name beside its final one and renamed
// into place only when it is whole: a failure, or the program stopping, never
// leaves half a file, and a file that was there stays until the new one
// replaces it.
#pragma once

#include <cstdio>
#include <filesystem>

namespace kwo_import {

class ReplacingFile {
  public:
    // Throws ImportFailure when the temporary file cannot be made.
    explicit ReplacingFile(std::filesystem::path target);
    // Without commit(), removes the temporary file.
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    std::FILE* get() const { return file_; }
    const std::filesystem::path& temporaryPath() const { return temporary_; }

    // Closes the file and renames it to the target; throws ImportFailure.
    void commit();

  private:
    std::filesystem::path target_;
    std::filesystem::path temporary_;
    std::FILE* file_ = nullptr;
};

} // namespace kwo_import
