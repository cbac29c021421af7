/*
 * Gives the free functions one shared StagedModule, built on the first call to any of them and
 * kept until the process exits.
 */
#include "tests/windows/staged_module.hpp"

namespace win_test {

namespace {
const StagedModule& staged() {
    static const StagedModule once("orx-win-");
    return once;
}
} // namespace

const std::filesystem::path& moduleFolder() {
    return staged().folder();
}

const kwo::Module& module() {
    return staged().module();
}

std::filesystem::path writeModel(const std::string& name, const std::string& text) {
    return staged().writeModel(name, text);
}

} // namespace win_test
