// Costs that matter to the host: one frame pass over meshes of growing size,
// and reading a large model file.
#include "raster/viewport.hpp"
#include "scene/mesh.hpp"
#include "scene/model_reader.hpp"
#include "scene/scene.hpp"
#include "view/frame_pass.hpp"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {
// A torus of rings x sides quads, each two faces, wound outward, written as
// model text so the benchmark goes through the reader like a real load.
std::string torusText(int rings, int sides) {
    std::string text = "Tri-mesh, Vertices: " + std::to_string(rings * sides) +
                       " Faces: " + std::to_string(2 * rings * sides) + "\nVertex list:\n";
    const double pi = 3.141592653589793;
    char line[160];
    for (int r = 0; r < rings; ++r) {
        for (int s = 0; s < sides; ++s) {
            const double u = 2 * pi * r / rings;
            const double v = 2 * pi * s / sides;
            const double x = (120 + 40 * std::cos(v)) * std::cos(u);
            const double y = (120 + 40 * std::cos(v)) * std::sin(u);
            const double z = 40 * std::sin(v);
            std::snprintf(line, sizeof line, "Vertex %d: X: %.4f Y: %.4f Z: %.4f\n", r * sides + s,
                          x, y, z);
            text += line;
        }
    }
    text += "Face list:\n";
    int face = 0;
    for (int r = 0; r < rings; ++r) {
        for (int s = 0; s < sides; ++s) {
            const int a = r * sides + s;
            const int b = ((r + 1) % rings) * sides + s;
            const int c = ((r + 1) % rings) * sides + (s + 1) % sides;
            const int d = r * sides + (s + 1) % sides;
            std::snprintf(line, sizeof line, "Face %d: A:%d B:%d C:%d\nFace %d: A:%d B:%d C:%d\n",
                          face, a, b, c, face + 1, a, c, d);
            face += 2;
            text += line;
        }
    }
    return text + "Camera\nPosition: X: 0 Y: -500 Z: 300\nTarget: X: 0 Y: 0 Z: 0\n";
}

bool readText(Scene& scene, const std::string& text) {
    std::FILE* file = std::tmpfile();
    std::fwrite(text.data(), 1, text.size(), file);
    std::rewind(file);
    // The reader's count lines would drown the report: send them to /dev/null.
    std::fflush(stdout);
    const int console = dup(STDOUT_FILENO);
    const int sink = open("/dev/null", O_WRONLY);
    dup2(sink, STDOUT_FILENO);
    ShadeMode mode = scene.requestedMode;
    const bool ok = readScene(scene, file, mode) == nullptr;
    std::fflush(stdout);
    dup2(console, STDOUT_FILENO);
    close(sink);
    close(console);
    std::fclose(file);
    return ok;
}

void framePass(benchmark::State& state) {
    const int rings = static_cast<int>(state.range(0));
    Scene scene;
    setViewport(scene, 320, 200);
    if (!readText(scene, torusText(rings, rings / 2))) {
        state.SkipWithError("model did not read");
        return;
    }
    std::vector<std::uint32_t> frame(640 * 480);
    renderScene(scene, frame.data(), 640, 480); // the first frame sizes and sorts
    for (auto _ : state) {
        renderScene(scene, frame.data(), 640, 480);
        benchmark::DoNotOptimize(frame.data());
    }
    state.counters["faces"] = scene.meshes[0]->faceCount;
}

void readModel(benchmark::State& state) {
    const int rings = static_cast<int>(state.range(0));
    const std::string text = torusText(rings, rings / 2);
    for (auto _ : state) {
        Scene scene;
        setViewport(scene, 320, 200);
        benchmark::DoNotOptimize(readText(scene, text));
    }
    state.counters["bytes"] = static_cast<double>(text.size());
}
} // namespace

BENCHMARK(framePass)->Arg(16)->Arg(64)->Arg(200)->Unit(benchmark::kMicrosecond);
BENCHMARK(readModel)->Arg(64)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
