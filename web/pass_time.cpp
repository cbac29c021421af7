// kwo-pass-time: the page's host code, natively, timing the frame pass the
// page times. The module beside the program and the model are staged in a
// fresh folder, the model is restored from a settings block as the page
// does it, and every pass runs on a framebuffer cleared to black and is
// turned into the canvas's bytes afterwards, as in the page.
//
//   kwo-pass-time MODEL WIDTH HEIGHT PASSES [INTERVAL_MS]
//
// With an interval, a pass starts every INTERVAL_MS milliseconds, as a host
// drawing once per display frame (and the page, once per animation frame)
// runs them; without, the passes follow each other at once, with the model
// and the frame still in the caches from the pass before.
//
// Prints the reader's lines, then one line:
//   passes N, median X ms, mean Y ms
#include "client/platform.hpp"
#include "client/settings_file.hpp"
#include "client/staging.hpp"
#include "files/program_path.hpp"
#include "page_host.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <numeric>
#include <string>
#include <thread>

namespace {

constexpr int kUsage = 2;
constexpr int kFailed = 1;

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

int run(const std::filesystem::path& model, int width, int height, int passes, double intervalMs) {
    kwo_client::StagingFolder staging;
    const std::filesystem::path module =
        staging.place(kwo_files::executablePath().parent_path() / "3d.orx", "3d.orx");
    const std::string name = model.filename().string();
    staging.place(std::filesystem::absolute(model), name);

    kwo_page::PageHost host(module.string());
    if (!host.ok()) {
        std::fprintf(stderr, "kwo-pass-time: cannot load the module %s\n", module.c_str());
        return kFailed;
    }
    host.resize(width, height);
    host.loadSettings(kwo_client::encodeSettings({1, 0x00FF00, name}));
    for (const kwo_page::Notice& notice : host.takeMessageBoxes()) {
        std::fprintf(stderr, "kwo-pass-time: [%s] %s\n", notice.caption.c_str(),
                     notice.text.c_str());
        return kFailed;
    }
    const auto interval = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double, std::milli>(intervalMs));
    auto next = std::chrono::steady_clock::now();
    std::vector<double> times;
    for (int pass = 0; pass < passes; ++pass) {
        if (interval.count() > 0) {
            next += interval;
            std::this_thread::sleep_until(next);
        }
        times.push_back(host.runPass(0));
        host.picture(); // as the page shows each pass
    }
    const double mean = std::accumulate(times.begin(), times.end(), 0.0) / passes;
    std::printf("passes %d, median %.4f ms, mean %.4f ms\n", passes, median(times), mean);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 5 && argc != 6) {
        std::fprintf(stderr, "usage: kwo-pass-time MODEL WIDTH HEIGHT PASSES [INTERVAL_MS]\n");
        return kUsage;
    }
    const int width = std::atoi(argv[2]);
    const int height = std::atoi(argv[3]);
    const int passes = std::atoi(argv[4]);
    const double intervalMs = argc == 6 ? std::atof(argv[5]) : 0.0;
    if (width <= 0 || height <= 0 || passes <= 0 || !(intervalMs >= 0.0 && intervalMs <= 1000.0)) {
        std::fprintf(stderr, "kwo-pass-time: WIDTH, HEIGHT and PASSES are positive numbers, "
                             "INTERVAL_MS one from 0 to 1000\n");
        return kUsage;
    }
    try {
        return run(argv[1], width, height, passes, intervalMs);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "kwo-pass-time: %s\n", error.what());
        return kFailed;
    }
}
