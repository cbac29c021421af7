// Where the running program lies: our programs find the module beside
// themselves, and kwo-host starts itself again for the fenced read.
#pragma once

#include <filesystem>

namespace kwo_files {

// The running program's own file; empty when the system does not say.
std::filesystem::path executablePath();

} // namespace kwo_files
