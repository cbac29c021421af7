#include "confined_files.hpp"

#include "clean_text.hpp"
#include "files/path_text.hpp"
#include "imported_model.hpp"

#include <assimp/IOStream.hpp>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <new>
#include <string_view>
#include <system_error>

#if defined(_WIN32)
#include <io.h>
#include <windows.h>
#else
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#include <linux/magic.h>
#include <sys/vfs.h>
#endif

namespace kwo_import {

namespace fs = std::filesystem;

namespace {

// A file opened for reading, or why not: `error` (an errno value) when it
// could not be opened, `notRegular` ("a FIFO") when it is not a file.
struct Opened {
    FileHandle file;
    std::uint64_t size = 0;
    int error = 0;
    std::optional<std::string> notRegular;
};

#if defined(_WIN32)

Opened openChecked(const fs::path& path, bool text) {
    Opened opened;
    std::error_code error;
    if (fs::is_directory(path, error)) {
        opened.notRegular = "a folder";
        return opened;
    }
    // Opening a pipe or a device does not wait here: its type is seen on the
    // opened handle before anything is read.
    opened.file.reset(_wfopen(path.c_str(), text ? L"r" : L"rb"));
    if (!opened.file) {
        opened.error = errno;
        return opened;
    }
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(opened.file.get())));
    const DWORD type = GetFileType(handle);
    LARGE_INTEGER size{};
    if (type != FILE_TYPE_DISK || !GetFileSizeEx(handle, &size)) {
        opened.file.reset();
        opened.notRegular = type == FILE_TYPE_PIPE ? "a pipe" : "a device";
        return opened;
    }
    opened.size = static_cast<std::uint64_t>(size.QuadPart);
    return opened;
}

#else

std::optional<std::string> kindOf(mode_t mode) {
    if (S_ISREG(mode)) {
        return std::nullopt;
    }
    return S_ISDIR(mode)                    ? "a folder"
           : S_ISFIFO(mode)                 ? "a FIFO"
           : S_ISSOCK(mode)                 ? "a socket"
           : S_ISCHR(mode) || S_ISBLK(mode) ? "a device"
                                            : "no regular file";
}

// Files of /proc and /sys say they are regular, and hold the process's
// environment, memory maps and more.
bool systemFile([[maybe_unused]] int fd) {
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
    struct statfs system {};
    return fstatfs(fd, &system) == 0 &&
           (system.f_type == PROC_SUPER_MAGIC || system.f_type == SYSFS_MAGIC);
#else
    return false;
#endif
}

// O_NONBLOCK: a FIFO opens at once instead of waiting for a writer, and is
// seen for what it is on the opened descriptor.
Opened openChecked(const fs::path& path, bool /*text*/, int flags = 0) {
    Opened opened;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | flags);
    if (fd < 0) {
        opened.error = errno;
        return opened;
    }
    struct stat status {};
    if (fstat(fd, &status) != 0) {
        opened.error = errno;
    } else {
        opened.notRegular = kindOf(status.st_mode);
        if (!opened.notRegular && systemFile(fd)) {
            opened.notRegular = "a file of the system's /proc or /sys";
        }
    }
    if (opened.error == 0 && !opened.notRegular) {
        // Reads of a regular file never wait; the flag goes all the same.
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        opened.file.reset(fdopen(fd, "rb"));
        opened.size = static_cast<std::uint64_t>(status.st_size);
        if (opened.file) {
            return opened;
        }
        opened.error = errno;
    }
    ::close(fd);
    return opened;
}

#endif

std::string modelFailure(const Opened& opened) {
    if (opened.notRegular) {
        return *opened.notRegular == std::string("a folder")
                   ? "it is not a file but a folder"
                   : "it is " + *opened.notRegular + ", not a regular file";
    }
    return opened.error == ENOENT
               ? "there is no such file"
               : std::string("it cannot be opened: ") + std::strerror(opened.error);
}

// assimp reads a companion through this: the handle, its size taken once.
class FileStream : public Assimp::IOStream {
  public:
    FileStream(FileHandle file, std::uint64_t size) : file_(std::move(file)), size_(size) {}
    size_t Read(void* buffer, size_t size, size_t count) override {
        return size == 0 ? 0 : std::fread(buffer, size, count, file_.get());
    }
    size_t Write(const void*, size_t, size_t) override { return 0; }
    aiReturn Seek(size_t offset, aiOrigin origin) override {
        const int whence = origin == aiOrigin_SET   ? SEEK_SET
                           : origin == aiOrigin_CUR ? SEEK_CUR
                                                    : SEEK_END;
#if defined(_WIN32)
        const int done = _fseeki64(file_.get(), static_cast<long long>(offset), whence);
#else
        const int done = fseeko(file_.get(), static_cast<off_t>(offset), whence);
#endif
        return done == 0 ? aiReturn_SUCCESS : aiReturn_FAILURE;
    }
    size_t Tell() const override {
#if defined(_WIN32)
        return static_cast<size_t>(_ftelli64(file_.get()));
#else
        return static_cast<size_t>(ftello(file_.get()));
#endif
    }
    size_t FileSize() const override {
        return static_cast<size_t>(size_);
    }
    void Flush() override {}

  private:
    FileHandle file_;
    std::uint64_t size_;
};

bool isSeparator(char c) {
    return c == '/' || c == '\\';
}

// Windows opens these as devices in any folder and with any extension.
bool isDeviceName(const std::string& part) {
    std::string base = part.substr(0, part.find('.'));
    while (!base.empty() && base.back() == ' ') {
        base.pop_back();
    }
    base = kwo_files::upperCase(base);
    static constexpr std::array<const char*, 7> kNames = {"CON",    "PRN",     "AUX",   "NUL",
                                                          "CONIN$", "CONOUT$", "CLOCK$"};
    if (std::find(kNames.begin(), kNames.end(), base) != kNames.end()) {
        return true;
    }
    return base.size() == 4 && (base.rfind("COM", 0) == 0 || base.rfind("LPT", 0) == 0) &&
           std::isdigit(static_cast<unsigned char>(base[3]));
}

// "http:", "file:", "data:": a scheme of two or more characters and a colon.
bool isUrl(const std::string& name) {
    std::size_t i = 0;
    while (i < name.size() && (std::isalnum(static_cast<unsigned char>(name[i])) ||
                               name[i] == '+' || name[i] == '-' || name[i] == '.')) {
        ++i;
    }
    return i >= 2 && i < name.size() && name[i] == ':' &&
           std::isalpha(static_cast<unsigned char>(name[0]));
}

bool isDrive(const std::string& name) {
    return name.size() >= 2 && std::isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':';
}

// The reason, by the path's parts: `..` that leaves the folder, a device, a colon.
std::optional<std::string> refusalOfParts(const std::string& name) {
    long depth = 0;
    std::size_t at = 0;
    while (at <= name.size()) {
        std::size_t end = at;
        while (end < name.size() && !isSeparator(name[end])) {
            ++end;
        }
        const std::string part = name.substr(at, end - at);
        if (part == "..") {
            if (--depth < 0) {
                return "outside the model's folder";
            }
        } else if (!part.empty() && part != ".") {
            if (isDeviceName(part)) {
                return "a device name";
            }
            if (part.find(':') != std::string::npos) {
                return "a name with a colon (a drive or a stream on Windows)";
            }
            ++depth;
        }
        at = end + 1;
    }
    return std::nullopt;
}

bool holdsControl(const std::string& name) {
    return std::any_of(name.begin(), name.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u < 0x20 || u == 0x7F;
    });
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// The path a companion's name makes under the folder; both separators are
// separators, as on Windows, where these models come from.
fs::path underFolder(const fs::path& folder, std::string name) {
    std::replace(name.begin(), name.end(), '\\', '/');
    return folder / kwo_files::pathFromUtf8(name);
}

#if !defined(_WIN32)
bool liesIn(const fs::path& file, const fs::path& folder) {
    const auto [inFolder, inFile] =
        std::mismatch(folder.begin(), folder.end(), file.begin(), file.end());
    return inFolder == folder.end() && inFile != file.end();
}
#endif

std::string namesText(const std::string& name, const std::string& reason) {
    return "it names " + cleanText(name) + ", " + reason + "; copy the file beside the model";
}

} // namespace

FileHandle openModelFile(const fs::path& file, bool text) {
    Opened opened = openChecked(file, text);
    if (!opened.file) {
        throw ImportFailure(modelFailure(opened));
    }
    return std::move(opened.file);
}

std::string modelFileBytes(const fs::path& file) {
    Opened opened = openChecked(file, false);
    if (!opened.file) {
        throw ImportFailure(modelFailure(opened));
    }
    // Sized first, so that running out of memory is std::bad_alloc rather
    // than a read that stops early and looks like a file cut short; a size
    // past what a 32-bit address holds is no smaller size.
    if (opened.size > std::string().max_size()) {
        throw std::bad_alloc();
    }
    std::string bytes(static_cast<std::size_t>(opened.size), '\0');
    if (std::fread(bytes.data(), 1, bytes.size(), opened.file.get()) != bytes.size()) {
        throw ImportFailure("it cannot be read");
    }
    return bytes;
}

std::optional<std::string> refusalOfName(const std::string& name) {
    if (name.empty()) {
        return "an empty name";
    }
    if (holdsControl(name)) {
        return "a name with a control character";
    }
    if (isUrl(name)) {
        return "a URL, not a file beside the model";
    }
    if (name.size() >= 2 && isSeparator(name[0]) && isSeparator(name[1])) {
        return "a network or device path";
    }
    if (isDrive(name)) {
        return "a path on a drive";
    }
    if (isSeparator(name[0])) {
        return "an absolute path";
    }
    return refusalOfParts(name);
}

std::string percentDecoded(const std::string& name) {
    std::string decoded;
    decoded.reserve(name.size());
    for (std::size_t i = 0; i < name.size(); ++i) {
        const int high = i + 2 < name.size() ? hexValue(name[i + 1]) : -1;
        const int low = i + 2 < name.size() ? hexValue(name[i + 2]) : -1;
        if (name[i] == '%' && high >= 0 && low >= 0) {
            decoded += static_cast<char>(high * 16 + low);
            i += 2;
        } else {
            decoded += name[i];
        }
    }
    return decoded;
}

ConfinedFiles::ConfinedFiles(const fs::path& model)
    : folder_(model.has_parent_path() ? model.parent_path() : fs::path(".")), model_(model),
      modelName_(kwo_files::utf8Of(model.filename())) {
    const std::string extension = kwo_files::lowerExtension(model);
    percentEncoded_ = extension == ".gltf" || extension == ".glb";
}

ConfinedFiles::Resolved ConfinedFiles::resolve(const std::string& name) const {
    Resolved resolved;
    // A glTF's names are URIs: what they decode to is what is opened; any
    // other model's are checked decoded as well, and opened as they are.
    const std::string decoded = percentDecoded(name);
    resolved.refusal = refusalOfName(name);
    if (!resolved.refusal) {
        resolved.refusal = refusalOfName(decoded);
    }
    if (resolved.refusal) {
        return resolved;
    }
    const fs::path full = underFolder(folder_, percentEncoded_ ? decoded : name);
    std::error_code error;
#if defined(_WIN32)
    // The name stays in the folder as written; a link (a reparse point) on
    // the way could lead anywhere, so none is followed.
    fs::path step = folder_;
    for (const fs::path& part : full.lexically_relative(folder_)) {
        step /= part;
        const DWORD attributes = GetFileAttributesW(step.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES) {
            resolved.missing = true;
            return resolved;
        }
        if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
            resolved.refusal = "a link, which may lead outside the model's folder";
            return resolved;
        }
    }
    resolved.path = full;
#else
    const fs::path folder = fs::canonical(folder_, error);
    const fs::path real = error ? fs::path() : fs::canonical(full, error);
    if (error) {
        resolved.missing = true;
        return resolved;
    }
    if (!liesIn(real, folder)) {
        resolved.refusal = "a link to a file outside the model's folder";
        return resolved;
    }
    resolved.path = real;
#endif
    return resolved;
}

Assimp::IOStream* ConfinedFiles::openCompanion(const std::string& name) {
    Resolved resolved = resolve(name);
    std::optional<std::string> refusal = resolved.refusal;
    Opened opened;
    if (!refusal && !resolved.missing) {
#if defined(_WIN32)
        opened = openChecked(resolved.path, false);
#else
        // The last part is no link now; one made there since is not followed.
        opened = openChecked(resolved.path, false, O_NOFOLLOW);
#endif
        if (opened.notRegular) {
            refusal = *opened.notRegular + ", not a regular file";
        } else if (opened.error == ENOENT) {
            resolved.missing = true;
        } else if (!opened.file) {
            refusal = std::string("which cannot be opened (") + std::strerror(opened.error) + ")";
        }
    }
    if (refusal && !refusal_) {
        const std::string decoded = percentDecoded(name);
        refusal_ = namesText(decoded == name ? name : name + " (" + decoded + ")", *refusal);
    }
    if (resolved.missing && !missing_) {
        missing_ = name;
    }
    if (refusal || !opened.file) {
        return nullptr;
    }
    return new FileStream(std::move(opened.file), opened.size);
}

bool ConfinedFiles::Exists(const char* name) const {
    if (name == nullptr) {
        return false;
    }
    if (name == modelName_) {
        std::error_code error;
        return fs::exists(model_, error);
    }
    const Resolved resolved = resolve(name);
    std::error_code error;
    return !resolved.refusal && !resolved.missing && fs::is_regular_file(resolved.path, error);
}

Assimp::IOStream* ConfinedFiles::Open(const char* name, const char* mode) {
    // Read only: no reader has anything to write.
    if (name == nullptr || mode == nullptr ||
        std::string_view(mode).find_first_of("wa+") != std::string_view::npos) {
        return nullptr;
    }
    if (name == modelName_) {
        Opened opened = openChecked(model_, false);
        if (!opened.file) {
            refusal_ = refusal_.value_or(modelFailure(opened));
            return nullptr;
        }
        return new FileStream(std::move(opened.file), opened.size);
    }
    return openCompanion(name);
}

void ConfinedFiles::Close(Assimp::IOStream* stream) {
    delete stream;
}

} // namespace kwo_import
