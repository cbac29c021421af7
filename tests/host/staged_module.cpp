#include "tests/host/staged_module.hpp"

namespace host_test {

namespace {
// The tests read every message box through shownBoxes(); none go to stderr.
const StagedModule& staged() {
    static const bool quiet = (kwo_win32::setMessageBoxEcho(false), true);
    static const StagedModule once("orx-host-");
    (void)quiet;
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

std::vector<kwo_win32::ShownMessageBox> shownBoxes() {
    return kwo_win32::takeShownMessageBoxes();
}

} // namespace host_test
