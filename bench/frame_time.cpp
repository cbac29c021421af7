// kwo-frame-time: the frame pass, back to back, in whatever build it is
// compiled for, so that two builds (x86-64 natively, the 32-bit DLL under
// Wine) can be set against each other in one run (tools/wine_bench.sh).
//
//   kwo-frame-time MODEL WIDTH HEIGHT PASSES            through the module
//   kwo-frame-time --stages MODEL WIDTH HEIGHT PASSES   the core's stages
//
// Through the module: the 3d.orx beside the program and the model are staged
// in a fresh folder, the model is restored from a settings block as a host
// does it, and each pass is timed on its own, into the same framebuffer
// (nothing cleared in between: the clear is the host's, not the pass's).
// With --stages the program reads the model itself and times the frame
// pass's own functions one after the other, the same code the module runs.
//
// Prints one line: the median of the passes in milliseconds, and with
// --stages the median of each stage after it.
#include "client/effect_client.hpp"
#include "client/platform.hpp"
#include "client/settings_file.hpp"
#include "client/staging.hpp"
#include "files/program_path.hpp"
#include "raster/render_target.hpp"
#include "scene/model_reader.hpp"
#include "scene/scene.hpp"
#include "stage_times.hpp"
#include "view/frame_pass.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kUsage = 2;
constexpr int kFailed = 1;
constexpr int kWarmPasses = 2; // the first sizes the target and every scratch column
using Clock = std::chrono::steady_clock;

struct Request {
    bool stages = false;
    std::string model;
    std::int32_t width = 0;
    std::int32_t height = 0;
    int passes = 0;
};

double milliseconds(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

int timeModule(const Request& r) {
    kwo_client::StagingFolder staging;
    const std::filesystem::path module =
        staging.place(kwo_files::executablePath().parent_path() / "3d.orx", "3d.orx");
    const std::string name = std::filesystem::path(r.model).filename().string();
    staging.place(std::filesystem::absolute(r.model), name);
    kwo_client::quietMessageBoxes();
    const kwo_client::Module loaded(module.string());
    if (!loaded.ok()) {
        std::fprintf(stderr, "kwo-frame-time: cannot load the module %s\n",
                     module.string().c_str());
        return kFailed;
    }
    const kwo_client::Effect effect = loaded.newEffect();
    const kwo_client::Bytes block = kwo_client::encodeSettings({1, 0x00FF00, name});
    {
        const kwo_client::MutedStandardOutput quiet;
        effect.loadSettings(block.data(), static_cast<std::int32_t>(block.size()));
    }
    for (const std::string& box : kwo_client::takeMessageBoxes()) {
        std::fprintf(stderr, "kwo-frame-time: the effect said: %s\n", box.c_str());
        return kFailed;
    }
    std::vector<std::uint32_t> frame(static_cast<std::size_t>(r.width) * r.height, 0u);
    std::vector<double> times;
    for (int pass = -kWarmPasses; pass < r.passes; ++pass) {
        const auto start = Clock::now();
        effect.renderFrame(frame.data(), r.width, r.height);
        if (pass >= 0) {
            times.push_back(milliseconds(Clock::now() - start));
        }
    }
    if (std::count(frame.begin(), frame.end(), 0u) == static_cast<std::ptrdiff_t>(frame.size())) {
        std::fprintf(stderr, "kwo-frame-time: the passes drew nothing\n");
        return kFailed;
    }
    std::printf("pass %.4f ms\n", median(times));
    return 0;
}

std::unique_ptr<Scene> readModel(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return nullptr;
    }
    auto scene = std::make_unique<Scene>();
    ShadeMode mode = scene->requestedMode;
    bool ok = false;
    {
        const kwo_client::MutedStandardOutput quiet;
        ok = readScene(*scene, file, mode) == nullptr && scene->meshCount > 0;
    }
    std::fclose(file);
    return ok ? std::move(scene) : nullptr;
}

int timeStages(const Request& r) {
    const std::unique_ptr<Scene> scene = readModel(r.model);
    if (scene == nullptr) {
        std::fprintf(stderr, "kwo-frame-time: %s does not read\n", r.model.c_str());
        return kFailed;
    }
    RenderTarget target;
    std::vector<std::uint32_t> frame(static_cast<std::size_t>(r.width) * r.height, 0u);
    for (int pass = 0; pass < kWarmPasses; ++pass) {
        renderScene(*scene, target, frame.data(), r.width, r.height);
    }
    std::vector<double> total, turn, project, test, order, draw;
    for (int pass = 0; pass < r.passes; ++pass) {
        const StageTimes t = passByStages(*scene, target, frame.data());
        total.push_back(milliseconds(t.total()));
        turn.push_back(milliseconds(t.turn));
        project.push_back(milliseconds(t.project));
        test.push_back(milliseconds(t.test));
        order.push_back(milliseconds(t.order));
        draw.push_back(milliseconds(t.draw));
    }
    std::printf("pass %.4f ms turn %.4f project %.4f test %.4f order %.4f draw %.4f\n",
                median(total), median(turn), median(project), median(test), median(order),
                median(draw));
    return 0;
}

bool parse(int argc, char** argv, Request& r) {
    int first = 1;
    if (argc > 1 && std::strcmp(argv[1], "--stages") == 0) {
        r.stages = true;
        first = 2;
    }
    if (argc - first != 4) {
        return false;
    }
    r.model = argv[first];
    r.width = std::atoi(argv[first + 1]);
    r.height = std::atoi(argv[first + 2]);
    r.passes = std::atoi(argv[first + 3]);
    return r.width > 0 && r.height > 0 && r.width <= 8192 && r.height <= 8192 && r.passes > 0;
}

} // namespace

int main(int argc, char** argv) {
    Request request;
    if (!parse(argc, argv, request)) {
        std::fprintf(stderr, "usage: kwo-frame-time [--stages] MODEL WIDTH HEIGHT PASSES\n"
                             "  (WIDTH and HEIGHT 1 to 8192, PASSES at least 1)\n");
        return kUsage;
    }
    try {
        return request.stages ? timeStages(request) : timeModule(request);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "kwo-frame-time: %s\n", error.what());
        return kFailed;
    }
}
