// kwo-host settings: a settings block file restored into an instance, and
// what the instance keeps of it.
#pragma once

#include <string>

namespace CLI {
class App;
}

namespace kwo_host {

struct SettingsOptions {
    std::string file;
    std::string module;
    std::string modelDir;
};

CLI::App* addSettingsCommand(CLI::App& app, SettingsOptions& options);
int runSettings(const SettingsOptions& options);

} // namespace kwo_host
