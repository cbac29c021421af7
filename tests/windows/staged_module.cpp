#include "tests/windows/staged_module.hpp"

#include <fstream>
#include <memory>
#include <random>

namespace win_test {

namespace fs = std::filesystem;

namespace {

// A copy, not a link: on Windows links need privileges most users lack, and
// a host finds the module as an ordinary file.
struct Staging {
    fs::path folder;
    std::unique_ptr<kwo::Module> loaded;

    Staging() {
        folder =
            fs::temp_directory_path() / ("orx-win-" + std::to_string(GetCurrentProcessId()) + "-" +
                                         std::to_string(std::random_device{}() % 100000));
        fs::create_directories(folder);
        fs::copy_file(ORX_MODULE_PATH, folder / "3d.orx");
        loaded = std::make_unique<kwo::Module>((folder / "3d.orx").string());
    }
    ~Staging() {
        loaded.reset(); // the file cannot go while it is loaded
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

} // namespace win_test
