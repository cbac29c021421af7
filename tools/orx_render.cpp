// Renders a model file the way the effect does, frame after frame, and writes
// the frames it is asked for as PNG files.
//
//   orx-render MODEL [--size WxH] [--frames N] [--every K] [--color RRGGBB]
//              [--scale S] [--out PREFIX]
//
// Each written frame starts from a black picture. Frame n shows the model
// turned n degrees. Files are PREFIX-NNN.png; the default prefix is the model's
// name in the current folder.
#include "png_frame.hpp"
#include "raster/render_target.hpp"
#include "scene/model_reader.hpp"
#include "scene/scene.hpp"
#include "view/frame_pass.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace {
struct Options {
    std::string model;
    int width = 320;
    int height = 200;
    int frames = 1;
    int every = 0; // 0: only the last frame
    std::uint32_t color = 0x00FF00;
    int scale = 1;
    std::string prefix;
};

int usage() {
    std::fprintf(stderr, "usage: orx-render MODEL [--size WxH] [--frames N] [--every K] "
                         "[--color RRGGBB] [--scale S] [--out PREFIX]\n");
    return 2;
}

bool parse(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        bool ok = true;
        if (arg == "--size" && value) {
            ok = std::sscanf(value, "%dx%d", &o.width, &o.height) == 2;
        } else if (arg == "--frames" && value) {
            o.frames = std::atoi(value);
        } else if (arg == "--every" && value) {
            o.every = std::atoi(value);
        } else if (arg == "--color" && value) {
            o.color = static_cast<std::uint32_t>(std::strtoul(value, nullptr, 16));
        } else if (arg == "--scale" && value) {
            o.scale = std::atoi(value);
        } else if (arg == "--out" && value) {
            o.prefix = value;
        } else if (o.model.empty() && arg.rfind("--", 0) != 0) {
            o.model = arg;
            continue;
        } else {
            return false;
        }
        ++i;
        if (!ok) {
            return false;
        }
    }
    const bool sane = o.width > 0 && o.height > 0 && o.width <= 8192 && o.height <= 8192 &&
                      o.frames > 0 && o.every >= 0 && o.scale > 0 && o.scale <= 64;
    return !o.model.empty() && sane;
}

bool wanted(const Options& o, int frame) {
    return frame == o.frames || (o.every > 0 && frame % o.every == 0);
}
} // namespace

int main(int argc, char** argv) {
    Options o;
    if (!parse(argc, argv, o)) {
        return usage();
    }
    if (o.prefix.empty()) {
        o.prefix = std::filesystem::path(o.model).stem().string();
    }
    std::FILE* file = std::fopen(o.model.c_str(), "r");
    if (file == nullptr) {
        std::fprintf(stderr, "orx-render: cannot open %s\n", o.model.c_str());
        return 1;
    }
    Scene scene;
    scene.color = static_cast<std::int32_t>(o.color);
    ShadeMode mode = scene.requestedMode;
    const char* failure = readScene(scene, file, mode);
    std::fclose(file);
    if (failure != nullptr) {
        return 1;
    }
    RenderTarget target;

    Frame frame{o.width, o.height, {}};
    for (int n = 1; n <= o.frames; ++n) {
        frame.pixels.assign(static_cast<std::size_t>(o.width) * o.height, 0);
        renderScene(scene, target, frame.pixels.data(), o.width, o.height);
        if (wanted(o, n)) {
            char name[32];
            std::snprintf(name, sizeof name, "-%03d.png", n);
            const std::string path = o.prefix + name;
            if (!writeFramePng(path, frame, o.scale)) {
                std::fprintf(stderr, "orx-render: cannot write %s\n", path.c_str());
                return 1;
            }
            std::printf("wrote %s\n", path.c_str());
        }
    }
    return 0;
}
