// kwo-host check: a model file read as the effect reads it, summarised, or
// where and why the read stops.
#pragma once

#include <string>

namespace CLI {
class App;
}

namespace kwo_host {

CLI::App* addCheckCommand(CLI::App& app, std::string& model);
int runCheck(const std::string& model);

} // namespace kwo_host
