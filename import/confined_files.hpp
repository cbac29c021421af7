// The files a model import opens: the model itself, and the companions the
// model names (a glTF's buffers, an OBJ's mtllib, ...) only from the model's
// own folder or below it. A model is a hostile file: a name such as
// ../../etc/passwd, /dev/zero, \\host\share\x.bin or http://... would read
// the user's files into the output, stall on a FIFO, or make Windows
// connect to a server with the user's credentials. Every file is opened
// without waiting on it and its type is taken from the opened handle, so
// nothing changes between the check and the open.
#pragma once

#include <assimp/IOSystem.hpp>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace kwo_import {

struct CloseFile {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<std::FILE, CloseFile>;

// The model file opened for reading (binary, or text where `text`), once the
// opened handle shows a regular file: a FIFO, a device, a socket, a folder or
// a file of the system's /proc and /sys is refused unread. Throws
// ImportFailure ("it is a FIFO, not a regular file").
FileHandle openModelFile(const std::filesystem::path& file, bool text = false);

// The whole model file, opened as above. Throws ImportFailure.
std::string modelFileBytes(const std::filesystem::path& file);

// Why a name a model gives is refused before anything is opened: a URL, an
// absolute path, a drive, a network or device path, a device name, `..` out
// of the folder, a colon or a control character. Nothing when the name stays
// in the folder as written.
std::optional<std::string> refusalOfName(const std::string& name);

// %XX sequences decoded, as a glTF's URIs are; others kept as they are.
std::string percentDecoded(const std::string& name);

// assimp's view of the disk for one model: `modelName()` (the model's own
// file name, which is what assimp is asked to read) opens the model; any other
// name is a companion, resolved against the model's folder and opened only
// when the result lies in it or below it and is a regular file. A link is
// followed only to a file in the folder. Nothing is ever written.
class ConfinedFiles : public Assimp::IOSystem {
  public:
    explicit ConfinedFiles(const std::filesystem::path& model);

    const std::string& modelName() const { return modelName_; }

    bool Exists(const char* name) const override;
    char getOsSeparator() const override { return '/'; }
    Assimp::IOStream* Open(const char* name, const char* mode = "rb") override;
    void Close(Assimp::IOStream* stream) override;

    // The first companion refused, as a whole reason ("it names
    // ../../etc/passwd, outside the model's folder; copy the file beside the
    // model"), or why the model itself could not be opened.
    const std::optional<std::string>& refusal() const { return refusal_; }
    // The first companion the model names that is not there, as it names it.
    const std::optional<std::string>& missing() const { return missing_; }

  private:
    struct Resolved {
        std::filesystem::path path;
        std::optional<std::string> refusal; // the reason, after "it names NAME, "
        bool missing = false;
    };
    Resolved resolve(const std::string& name) const;
    Assimp::IOStream* openCompanion(const std::string& name);

    std::filesystem::path folder_;
    std::filesystem::path model_;
    std::string modelName_;
    bool percentEncoded_ = false;
    std::optional<std::string> refusal_;
    std::optional<std::string> missing_;
};

} // namespace kwo_import
