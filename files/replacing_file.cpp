/*
 * Writes a file by filling a temporary one beside it and renaming that over the target, so the
 * name leads to either the old contents or the new. The constructor follows links, turns away
 * targets that are not regular files or may not be written, and opens the temporary; callers write
 * through get() and end with commit(), once. An object destroyed without commit() takes its
 * temporary along. Refusals and failed writes surface as OutputFailure, and a null file_ marks an
 * object with nothing left to clean up.
 */
#include "replacing_file.hpp"

#include "files/path_text.hpp"
#include "files/printable_text.hpp"

#include <cerrno>
#include <cstring>
#include <random>
#include <string>
#include <system_error>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace kwo_files {

namespace {

constexpr int kAttempts = 100;
constexpr int kMostLinks = 40; // as the kernel follows at most

std::string reasonOf(int error) {
    return std::strerror(error);
}

// A name in a message, cleaned and cut as any quote.
std::string quoted(const fs::path& name) {
    return printableText(utf8Of(name), kQuotedCharacters);
}

std::string folderName(const fs::path& folder) {
    return folder.empty() ? std::string(".") : quoted(folder);
}

// Why an entry's status cannot be had: a name too long says so in words.
std::string statusFailure(const std::error_code& error) {
    if (error == std::errc::filename_too_long) {
        return "its name is longer than the file system takes (" + error.message() + ")";
    }
    return error.message();
}

// A short name, so that a target name of the file system's longest still has
// a temporary beside it.
fs::path freshName(const fs::path& folder) {
    static std::mt19937 pick{std::random_device{}()};
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string name = ".kwo-";
    for (int i = 0; i < 6; ++i) {
        // sizeof counts the terminating NUL, so 37 - 1 leaves the 36 letters and digits to pick
        // from.
        name += kLetters[pick() % (sizeof kLetters - 1)];
    }
    return folder / name;
}

// The entry a write through target reaches: links followed, even to a
// target that does not exist yet.
fs::path followLinks(const fs::path& target) {
    fs::path at = target;
    for (int hops = 0; hops < kMostLinks; ++hops) {
        std::error_code error;
        // A missing entry is no symlink either, so a new name or a dangling link's target ends the
        // walk here.
        if (!fs::is_symlink(fs::symlink_status(at, error))) {
            return at;
        }
        const fs::path next = fs::read_symlink(at, error);
        if (error) {
            cannotWrite(target, error.message());
        }
        // A relative link counts from the folder it lies in: a/link holding b/file leads to
        // a/b/file.
        at = next.is_absolute() ? next : at.parent_path() / next;
    }
    cannotWrite(target, reasonOf(ELOOP));
}

const char* kindOf(fs::file_type type) {
    switch (type) {
    case fs::file_type::directory:
        return "it is a folder";
    case fs::file_type::fifo:
        return "it is a FIFO";
    case fs::file_type::block:
    case fs::file_type::character:
        return "it is a device";
    case fs::file_type::socket:
        return "it is a socket";
    default:
        return "it is no regular file";
    }
}

#if defined(_WIN32)

void requireWritable(const fs::path& written, const fs::path& target) {
    std::error_code error;
    const fs::perms perms = fs::status(written, error).permissions();
    if ((perms & fs::perms::owner_write) == fs::perms::none) {
        cannotWrite(target, reasonOf(EACCES));
    }
}

#else

// As a shell's > would: the open that a redirection makes, without truncating.
void requireWritable(const fs::path& written, const fs::path& target) {
    // Opening asks the kernel itself, so access lists and read-only mounts count, which the mode
    // bits would not show.
    const int fd = ::open(written.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        cannotWrite(target, reasonOf(errno));
    }
    ::close(fd);
}

#endif

} // namespace

void cannotWrite(const fs::path& target, const std::string& why) {
    throw OutputFailure("cannot write " + quoted(target) + ": " + why);
}

ReplacingFile::ReplacingFile(fs::path target)
    : target_(std::move(target)), written_(followLinks(target_)) {
    std::error_code error;
    const fs::file_status status = fs::status(written_, error);
    // none means the status query itself failed; a name that does not exist yet gives not_found
    // and is accepted.
    if (status.type() == fs::file_type::none) {
        cannotWrite(target_, statusFailure(error));
    }
    if (status.type() != fs::file_type::not_found) {
        if (status.type() != fs::file_type::regular) {
            cannotWrite(target_, std::string(kindOf(status.type())) + ", not a regular file");
        }
        // A rename needs rights on the folder alone, so without this check a read-only file would
        // be replaced.
        requireWritable(written_, target_);
        keepMode_ = true;
        // Outside Windows commit() puts this mode on the new file; a target that was missing keeps
        // the mode its creation gave it.
        mode_ = static_cast<unsigned>(status.permissions());
    }
    openTemporary();
}

#if defined(_WIN32)

void ReplacingFile::openTemporary() {
    const fs::path folder = written_.parent_path();
    for (int attempt = 0; attempt < kAttempts && file_ == nullptr; ++attempt) {
        temporary_ = freshName(folder);
        // Made here or not at all: never someone else's file of that name
        // (msvcrt's fopen knows no "x").
        const int fd = _wopen(temporary_.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY,
                              _S_IREAD | _S_IWRITE);
        file_ = fd >= 0 ? _fdopen(fd, "wb") : nullptr;
        if (fd >= 0 && file_ == nullptr) {
            _close(fd);
        }
        // Only a name already taken is worth another try; a missing folder or a lack of rights
        // would fail the same way again.
        if (file_ == nullptr && errno != EEXIST) {
            throw OutputFailure("cannot write into " + folderName(folder) + ": " + reasonOf(errno));
        }
    }
    if (file_ == nullptr) {
        throw OutputFailure("cannot find a free temporary name beside " + quoted(target_));
    }
}

void ReplacingFile::name() {}

#else

// Unnamed where the file system allows: a kill leaves nothing to clear up.
void ReplacingFile::openTemporary() {
    const fs::path folder = written_.parent_path();
    const std::string folderText = folderName(folder);
    int fd = -1;
#if defined(O_TMPFILE)
    fd = ::open(folderText.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
#endif
    for (int attempt = 0; attempt < kAttempts && fd < 0; ++attempt) {
        temporary_ = freshName(folder);
        fd = ::open(temporary_.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) {
            throw OutputFailure("cannot write into " + folderText + ": " + reasonOf(errno));
        }
    }
    if (fd < 0) {
        throw OutputFailure("cannot find a free temporary name beside " + quoted(target_));
    }
    file_ = ::fdopen(fd, "wb");
    if (file_ == nullptr) {
        // Saved before close and unlink can change errno. The constructor has not finished, so the
        // destructor will not run and this path must close the descriptor and remove the name
        // itself.
        const int error = errno;
        ::close(fd);
        if (!temporary_.empty()) {
            ::unlink(temporary_.c_str());
        }
        throw OutputFailure("cannot write into " + folderText + ": " + reasonOf(error));
    }
}

// An unnamed file gets a short name for the moment before the rename: linkat
// makes no name that exists already.
void ReplacingFile::name() {
    if (!temporary_.empty()) {
        return;
    }
    const std::string self = "/proc/self/fd/" + std::to_string(::fileno(file_));
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        const fs::path candidate = freshName(written_.parent_path());
        // Through /proc, which needs no privilege; else by the descriptor itself.
        const bool linked =
            ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, candidate.c_str(), AT_SYMLINK_FOLLOW) == 0 ||
            (errno == ENOENT &&
             ::linkat(::fileno(file_), "", AT_FDCWD, candidate.c_str(), AT_EMPTY_PATH) == 0);
        if (linked) {
            temporary_ = candidate;
            return;
        }
        if (errno != EEXIST) {
            throw OutputFailure("cannot put " + quoted(target_) + " in place: " + reasonOf(errno));
        }
    }
    throw OutputFailure("cannot find a free temporary name beside " + quoted(target_));
}

#endif

// commit() leaves file_ null whether it succeeds or throws OutputFailure, so this acts on a file
// that was never committed. An unnamed file has no entry to remove and vanishes with its last
// descriptor.
ReplacingFile::~ReplacingFile() {
    if (file_ != nullptr) {
        std::fclose(file_);
        if (!temporary_.empty()) {
            std::error_code ignored;
            fs::remove(temporary_, ignored);
        }
    }
}

void ReplacingFile::commit() {
    // Cleared so that an old error is not taken for the reason when the stream's failure set none.
    errno = 0;
    bool written = std::fflush(file_) == 0 && std::ferror(file_) == 0;
#if !defined(_WIN32)
    if (written && keepMode_) {
        // Set before the rename, so the target's name never shows the new contents under another
        // mode.
        written = ::fchmod(::fileno(file_), static_cast<mode_t>(mode_)) == 0;
    }
#endif
    // A full disk, say; EIO when the library kept no reason.
    const int writeError = written ? 0 : (errno != 0 ? errno : EIO);
    if (written) {
        try {
            name();
        } catch (const OutputFailure&) {
            // No name was made, so the unnamed file goes when closed; clearing file_ keeps the
            // destructor from closing it again.
            std::fclose(file_);
            file_ = nullptr;
            throw;
        }
    }
    std::FILE* file = file_;
    // fclose ends the stream even when it fails, so the member is cleared first.
    file_ = nullptr;
    const int closeError = std::fclose(file) == 0 ? 0 : errno;
    std::error_code error;
    if (!written || closeError != 0) {
        if (!temporary_.empty()) {
            fs::remove(temporary_, error);
        }
        cannotWrite(target_, reasonOf(written ? closeError : writeError));
    }
    // Both names lie in one folder, so this is a plain rename that replaces an existing target in
    // one step.
    fs::rename(temporary_, written_, error);
    if (error) {
        std::error_code ignored;
        fs::remove(temporary_, ignored);
        throw OutputFailure("cannot put " + quoted(target_) + " in place: " + error.message());
    }
}

void replaceFileWith(const fs::path& file, const void* bytes, std::size_t size) {
    ReplacingFile out(file);
    // With size zero, bytes may be null and the result is an empty file. On a short write the
    // throw destroys out, which removes the temporary.
    if (size != 0 && std::fwrite(bytes, 1, size, out.get()) != size) {
        cannotWrite(file, reasonOf(errno));
    }
    out.commit();
}

} // namespace kwo_files
