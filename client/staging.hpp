// A fresh folder in the system's temporary folder that plays the module's
// folder: the module and the model are placed in it under the names the
// effect expects, so a model can come from anywhere on disk. The folder and
// everything in it go when the object does.
#pragma once

#include <filesystem>
#include <string>

namespace kwo_client {

class StagingFolder {
  public:
    // Throws std::filesystem::filesystem_error when no folder can be made.
    StagingFolder();
    ~StagingFolder();
    StagingFolder(const StagingFolder&) = delete;
    StagingFolder& operator=(const StagingFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

    // Puts source into the folder as `name`; returns the new entry's path.
    std::filesystem::path place(const std::filesystem::path& source,
                                const std::filesystem::path& name);

  private:
    std::filesystem::path path_;
};

// For a signal handler that will not wait for the program to stop in its own
// time: removes every staging folder there is, then ends the program by
// `signal` as if it had no handler. Safe in a signal handler.
[[noreturn]] void abandonStagingFolders(int signal);

} // namespace kwo_client
