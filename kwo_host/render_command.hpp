// kwo-host render: frame passes of a model, as the host plays them, into a
// GIF of every frame, a PNG of the last, or the raw framebuffer words.
#pragma once

#include "import_command.hpp"

#include <string>

namespace CLI {
class App;
}

namespace kwo_host {

struct RenderOptions {
    FenceOptions fence; // for a model in another format
    std::string model;
    std::string module;
    int width = 640;
    int height = 480;
    int frames = 360;
    std::string color = "0x00FF00";
    std::string background = "0x000000";
    bool accumulate = false;
    int delay = 2;
    std::string out;
    int scale = 1;
    std::string raw;
    std::string loadSettings;
    std::string modelDir;
    std::string saveSettings;
};

CLI::App* addRenderCommand(CLI::App& app, RenderOptions& options);
int runRender(RenderOptions options);

} // namespace kwo_host
