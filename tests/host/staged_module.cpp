#include "tests/host/staged_module.hpp"

#include <unistd.h>

#include <fstream>
#include <memory>
#include <random>

namespace host_test {

namespace fs = std::filesystem;

namespace {

struct Staging {
    fs::path folder;
    std::unique_ptr<kwo::Module> loaded;

    Staging() {
        folder = fs::temp_directory_path() / ("orx-host-" + std::to_string(::getpid()) + "-" +
                                              std::to_string(std::random_device{}() % 100000));
        fs::create_directories(folder);
        fs::create_symlink(ORX_MODULE_PATH, folder / "3d.orx");
        kwo_win32::setMessageBoxEcho(false);
        loaded = std::make_unique<kwo::Module>((folder / "3d.orx").string());
    }
    ~Staging() {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
};

Staging& staging() {
    static Staging once;
    return once;
}

} // namespace

const fs::path& moduleFolder() {
    return staging().folder;
}

const kwo::Module& module() {
    return *staging().loaded;
}

fs::path writeModel(const std::string& name, const std::string& text) {
    const fs::path path = moduleFolder() / name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

std::vector<kwo_win32::ShownMessageBox> shownBoxes() {
    return kwo_win32::takeShownMessageBoxes();
}

} // namespace host_test
