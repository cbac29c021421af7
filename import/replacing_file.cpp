/*
 * Opens a temporary file in the target's folder, lends it out for writing, and on commit() closes
 * it and renames it over the target. file_ is also the state: while it is set, the temporary file
 * is still the destructor's to close and remove. commit() clears it and then cleans up after its
 * own failures, so it may be called only once.
 */
#include "replacing_file.hpp"

#include "imported_model.hpp"

#include "client/path_text.hpp"

#include <cerrno>
#include <cstring>
#include <random>
#include <string>
#include <system_error>

namespace kwo_import {

namespace {

constexpr int kAttempts = 100;

std::string reasonOf(int error) {
    return std::strerror(error);
}

} // namespace

ReplacingFile::ReplacingFile(std::filesystem::path target) : target_(std::move(target)) {
    std::random_device seed;
    std::mt19937 pick(seed());
    const std::filesystem::path folder = target_.parent_path();
    // Ends at the first name that opens. For a target "a.txt" a try looks like
    // ".a.txt.0012ab34.part".
    for (int attempt = 0; attempt < kAttempts && file_ == nullptr; ++attempt) {
        char suffix[32];
        std::snprintf(suffix, sizeof suffix, ".%08x.part", static_cast<unsigned>(pick()));
        temporary_ =
            folder / kwo_host::pathFromUtf8("." + kwo_host::utf8Of(target_.filename()) + suffix);
        // "x": never someone else's file of that name.
        file_ = kwo_host::openFile(temporary_, "wbx");
        // Only a name already taken is worth another try; any other error would meet the next name
        // too.
        if (file_ == nullptr && errno != EEXIST) {
            throw ImportFailure("cannot write into " +
                                (folder.empty() ? std::string(".") : kwo_host::utf8Of(folder)) +
                                ": " + reasonOf(errno));
        }
    }
    if (file_ == nullptr) {
        throw ImportFailure("cannot find a free temporary name beside " +
                            kwo_host::utf8Of(target_));
    }
}

ReplacingFile::~ReplacingFile() {
    if (file_ != nullptr) {
        std::fclose(file_);
        std::error_code ignored;
        std::filesystem::remove(temporary_, ignored);
    }
}

void ReplacingFile::commit() {
    std::FILE* file = file_;
    // Cleared before anything can throw, or the destructor would close the file a second time.
    file_ = nullptr;
    // ferror also catches an earlier write that failed without the writer noticing.
    const bool written = std::fflush(file) == 0 && std::ferror(file) == 0;
    // Closes even after a failed flush, and keeps errno before remove() can change it.
    const int closeError = std::fclose(file) == 0 ? 0 : errno;
    std::error_code error;
    if (!written || closeError != 0) {
        std::filesystem::remove(temporary_, error);
        throw ImportFailure("cannot write " + kwo_host::utf8Of(target_) +
                            (closeError != 0 ? ": " + reasonOf(closeError) : std::string()));
    }
    std::filesystem::rename(temporary_, target_, error);
    if (error) {
        std::error_code ignored;
        std::filesystem::remove(temporary_, ignored);
        throw ImportFailure("cannot put " + kwo_host::utf8Of(target_) +
                            " in place: " + error.message());
    }
}

} // namespace kwo_import
