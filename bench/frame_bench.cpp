// The frame pass, its stages, the ordering stage, the long-line rate and the
// model load, each timed next to the peer a user would pick instead, on the
// same generated models: llvmpipe drawing the same wire-frame, std::sort and
// std::stable_sort on the same depth steps, plain stores in the pattern of
// long lines, tinyobjloader reading the same mesh, std::from_chars over the
// same numbers, and the fills' span set-up of a triangle with its corners
// billions of pixels off the screen next to the same triangle with them just
// off it. The stages timed are the frame pass's own functions.
//
//   frame_bench [--models=DIR] [--check] [--require-gl] [--no-gl] [benchmark flags]
//
// --check first verifies what the timings rest on (the staged frame draws what
// renderScene draws, no allocation after the first pass at a size, llvmpipe
// draws the same picture) and fails the run if any does not hold.
// --require-gl exits with 77, the skip code, when llvmpipe is not available.
#include "alloc_count.hpp"
#include "bench_models.hpp"
#include "gl_peer.hpp"
#include "stage_times.hpp"

#include "client/frame_clear.hpp"

#include "raster/line.hpp"
#include "raster/render_target.hpp"
#include "raster/span_setup.hpp"
#include "scene/camera.hpp"
#include "scene/mesh.hpp"
#include "scene/scene_point.hpp"
#include "view/depth_order.hpp"
#include "view/draw_scene.hpp"
#include "view/frame_pass.hpp"
#include "view/projection.hpp"

#include <benchmark/benchmark.h>
#include <tiny_obj_loader.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#ifndef ORX_BENCH_MODEL_DIR
// Fallback for a build that does not define the directory. It is a relative path, so it is
// resolved against the directory the benchmark is started from; --models replaces it at run time.
#define ORX_BENCH_MODEL_DIR "models"
#endif

namespace {
using Clock = std::chrono::steady_clock;

// Set by main before the first model is read and to be left alone after that: orderInput and
// numbersOf key their caches by size name without the directory, so a later change would still
// hand out data of the old one.
std::string g_modelDir = ORX_BENCH_MODEL_DIR;

// Base names of the model files. main keeps those that have both an .asc and an .obj file, and
// runChecks skips "large" by this spelling.
const char* const kSizes[] = {"small", "medium", "large"};
const Resolution kResolutions[] = {{640, 480}, {1920, 1080}};
const Distance kDistances[] = {Distance::Far, Distance::Near};
// The value both linesLong and linesStores write, so that the two differ in where they store and
// not in what.
constexpr std::uint32_t kPixel = 0x00FFFFFF;

std::string resolutionName(Resolution r) {
    return std::to_string(r.width) + "x" + std::to_string(r.height);
}
const char* distanceName(Distance d) {
    return d == Distance::Near ? "near" : "far";
}
// Opens the file for reading, so one that exists but may not be read counts as absent.
bool fileExists(const std::string& path) {
    return std::ifstream(path).good();
}
double seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// One buffer serves every benchmark. Each call resizes it and sets it to zero, which may move the
// storage: a pointer taken from an earlier call must not be used after a new one, and a benchmark
// calls this once, before its timed loop.
std::vector<std::uint32_t>& frameFor(Resolution r) {
    static std::vector<std::uint32_t> frame;
    // The cast comes first so that the product is formed in size_t; 640x480 gives 307200 pixels.
    frame.assign(static_cast<std::size_t>(r.width) * r.height, 0u);
    return frame;
}

// Counts over the states the last pass left in the meshes, so it means something only after a pass
// has run. The state is a set of bits, hence the mask; the comparison adds 0 or 1 for each face.
std::int64_t visibleFaces(const Scene& scene) {
    std::int64_t visible = 0;
    for (const Mesh* mesh : scene.meshes) {
        for (std::uint8_t state : mesh->frame.state) {
            visible += (state & face_state::visible) != 0;
        }
    }
    return visible;
}

// The model at this size and camera, two passes drawn so that the target is
// sized and every scratch column grown before anything is timed.
LoadedModel* ready(benchmark::State& state, const std::string& size, Resolution r, Distance d,
                   std::uint32_t* frame) {
    // The scene is shared with the other benchmarks of this size and keeps whatever camera the
    // last of them set, so the camera has to be placed anew before the passes. A null return means
    // the error has been reported already and the caller has only to leave.
    LoadedModel* m = model(g_modelDir, size);
    if (m == nullptr) {
        state.SkipWithError("model does not read");
        return nullptr;
    }
    placeCamera(*m->scene, placement(*m, r, d));
    renderScene(*m->scene, m->target, frame, r.width, r.height);
    renderScene(*m->scene, m->target, frame, r.width, r.height);
    return m;
}

// The library may call this several times with growing iteration counts. The set-up in ready is
// repeated on each call but stays outside the loop, and so outside the time.
void frameOurs(benchmark::State& state, std::string size, Resolution r, Distance d) {
    auto& frame = frameFor(r);
    LoadedModel* m = ready(state, size, r, d, frame.data());
    if (m == nullptr) {
        return;
    }
    Scene& scene = *m->scene;
    // Read after ready has drawn its passes, so growth of the scratch columns is not charged to
    // the loop.
    const std::uint64_t before = alloc_count::allocations();
    for (auto _ : state) {
        renderScene(scene, m->target, frame.data(), r.width, r.height);
        // Tells the compiler that the frame's memory is observed after each pass; without it the
        // stores could be dropped as never read.
        benchmark::DoNotOptimize(frame.data());
        benchmark::ClobberMemory();
    }
    const std::uint64_t allocations = alloc_count::allocations() - before;
    if (alloc_count::counting()) {
        // An average over the iterations: 3 allocations in 1000 passes show as 0.003, so even a
        // rare one is visible. Where nothing is counted the counter is left out, as a zero would
        // read like a measured result.
        state.counters["allocs"] = static_cast<double>(allocations) / state.iterations();
    }
    state.counters["faces"] = scene.meshes[0]->faceCount;
    // This and the pixel count are taken after the loop from the state of the last pass. They
    // describe that one frame and are no average over the run.
    state.counters["visible"] = static_cast<double>(visibleFaces(scene));
    state.counters["pixels"] = static_cast<double>(linePixels(scene, m->target));
}

void frameLlvmpipe(benchmark::State& state, gl_peer::Threads threads, std::string size,
                   Resolution r, Distance d) {
    LoadedModel* m = model(g_modelDir, size);
    if (m == nullptr) {
        state.SkipWithError("model does not read");
        return;
    }
    // prepare runs only once use has selected the thread mode, and lastError is read straight
    // after whichever of the two failed.
    if (!gl_peer::use(threads) || !gl_peer::prepare(*m, r)) {
        state.SkipWithError(gl_peer::lastError().c_str());
        return;
    }
    const CameraPlacement p = placement(*m, r, d);
    int degrees = 0;
    // One frame drawn ahead of the loop keeps first-use work out of the time. It takes step 1, so
    // the timed frames begin at 2 and each gets a new angle, as renderScene turns the model on
    // each pass.
    gl_peer::drawFrame(*m, r, p, ++degrees);
    for (auto _ : state) {
        gl_peer::drawFrame(*m, r, p, ++degrees);
    }
    // Three indices make a face, so 3000 indices are 1000 faces.
    state.counters["faces"] = static_cast<double>(m->indices.size() / 3);
}

// One whole frame pass per iteration, stage by stage; the iteration time is
// the sum of the stages and each stage's time is a counter.
void stages(benchmark::State& state, std::string size, Resolution r, Distance d) {
    auto& frame = frameFor(r);
    LoadedModel* m = ready(state, size, r, d, frame.data());
    if (m == nullptr) {
        return;
    }
    double turn = 0, project = 0, order = 0, test = 0, draw = 0, pixels = 0;
    for (auto _ : state) {
        // passByStages is given no frame size. It relies on the target having been sized for r,
        // which the passes drawn in ready have done.
        const StageTimes t = passByStages(*m->scene, m->target, frame.data());
        benchmark::DoNotOptimize(frame.data());
        benchmark::ClobberMemory();
        turn += seconds(t.turn);
        project += seconds(t.project);
        order += seconds(t.order);
        test += seconds(t.test);
        draw += seconds(t.draw);
        // Counting the pixels walks the faces again, but costs the result nothing: the benchmark
        // uses manual time, and only the sum of the stages is handed to SetIterationTime.
        pixels += static_cast<double>(linePixels(*m->scene, m->target));
        state.SetIterationTime(seconds(t.total()));
    }
    // The sums are divided by the iteration count when reported. With 0.5 seconds of drawing over
    // 1000 iterations, the draw counter shows 0.0005 seconds; the counters are in seconds although
    // the benchmark's own time is in microseconds.
    const auto avg = benchmark::Counter::kAvgIterations;
    state.counters["turn"] = benchmark::Counter(turn, avg);
    state.counters["project"] = benchmark::Counter(project, avg);
    state.counters["order"] = benchmark::Counter(order, avg);
    state.counters["test"] = benchmark::Counter(test, avg);
    state.counters["draw"] = benchmark::Counter(draw, avg);
    state.counters["pixels"] = benchmark::Counter(pixels, avg);
}

// Long lines in every direction across the frame, each at least half the
// frame's height long and entirely on it.
struct LongLines {
    // Carries the viewport but owns no pixels; linesLong points it at the shared frame on each
    // run.
    RenderTarget target;
    std::vector<ScreenPosition> ends; // from, to, from, to, ...
    // Pixels of one pass over all the lines, both end points included.
    std::uint64_t pixels = 0;
};

// Builds the lines once per frame size and returns the same set afterwards, so linesLong and
// linesStores work on identical input. The sets are held by pointer, which keeps a returned
// reference valid when the vector grows for another size.
LongLines& longLines(Resolution r) {
    static std::vector<std::unique_ptr<LongLines>> made;
    for (auto& l : made) {
        if (l->target.lastWidth == r.width && l->target.lastHeight == r.height) {
            return *l;
        }
    }
    auto l = std::make_unique<LongLines>();
    setViewport(l->target, r.width, r.height);
    // The search above recognises a set by these two fields. Left unset, each call would miss it
    // and build another.
    l->target.lastWidth = r.width;
    l->target.lastHeight = r.height;
    // A fixed seed makes the lines the same from run to run with the same standard library, so
    // times can be compared.
    std::mt19937 random(1234);
    std::uniform_int_distribution<std::int32_t> x(0, r.width - 1);
    std::uniform_int_distribution<std::int32_t> y(0, r.height - 1);
    // Half the height: 240 for a frame of 480 rows. Shorter candidates are thrown away and drawn
    // again until 4096 lines, two ends each, are kept.
    const std::int64_t minimum = r.height / 2;
    while (l->ends.size() < 2 * 4096) {
        const std::int32_t x0 = x(random), y0 = y(random), x1 = x(random), y1 = y(random);
        // Length along the longer axis, which is the number of steps a line takes. From (10, 20)
        // to (310, 120) it is 300, and the line counts 301 pixels with both its ends.
        const std::int64_t length = std::max(std::llabs(x1 - x0), std::llabs(y1 - y0));
        if (length < minimum) {
            continue;
        }
        l->ends.push_back({x0, y0});
        l->ends.push_back({x1, y1});
        l->pixels += static_cast<std::uint64_t>(length + 1);
    }
    made.push_back(std::move(l));
    return *made.back();
}

void linesLong(benchmark::State& state, Resolution r) {
    LongLines& l = longLines(r);
    auto& frame = frameFor(r);
    // Set on every run because frameFor may have moved the buffer since the last one.
    l.target.framebuffer = frame.data();
    for (auto _ : state) {
        for (std::size_t i = 0; i < l.ends.size(); i += 2) {
            drawLine(l.target, kPixel, l.ends[i].x, l.ends[i].y, l.ends[i + 1].x, l.ends[i + 1].y);
        }
        benchmark::DoNotOptimize(frame.data());
        benchmark::ClobberMemory();
    }
    state.counters["pixels"] = static_cast<double>(l.pixels);
}

// The machine's rate for stores that each take a cache line of their own, the
// lot of most pixels of a long line at this frame width: as many stores as
// the lines plot, each one row below the last (wrapping at the bottom), down
// each line's start column.
void linesStores(benchmark::State& state, Resolution r) {
    LongLines& l = longLines(r);
    auto& frame = frameFor(r);
    const auto pitch = static_cast<std::size_t>(r.width);
    const auto rows = static_cast<std::size_t>(r.height);
    for (auto _ : state) {
        std::uint32_t* const pixels = frame.data();
        for (std::size_t i = 0; i < l.ends.size(); i += 2) {
            const ScreenPosition p = l.ends[i];
            const ScreenPosition q = l.ends[i + 1];
            // The same count as longLines added up for this line, so both line benchmarks make
            // equally many stores and share the pixels counter.
            const auto count =
                static_cast<std::size_t>(std::max(std::abs(q.x - p.x), std::abs(q.y - p.y))) + 1;
            std::uint32_t* const column = pixels + static_cast<std::size_t>(p.x);
            std::size_t row = static_cast<std::size_t>(p.y);
            for (std::size_t k = 0; k < count; ++k) {
                // Consecutive stores are one pitch apart, 2560 bytes at a width of 640. The column
                // stays on the frame because longLines draws each x from 0 to width - 1.
                column[row * pitch] = kPixel;
                // Wraps by comparison, which spares a division per store. In a frame of 480 rows,
                // 300 stores starting at row 470 fill rows 470 to 479 and then 0 to 289. A wide
                // line can wrap more than once, as 1920 stores do not fit in 1080 rows.
                row = row + 1 == rows ? 0 : row + 1;
            }
        }
        benchmark::DoNotOptimize(frame.data());
        benchmark::ClobberMemory();
    }
    state.counters["pixels"] = static_cast<double>(l.pixels);
}

// The ordering stage's input, as a frame sees it: the visible faces of a
// frame in face order with their depth steps, and the same shuffled.
struct OrderInput {
    // Parallel to faces: entry i of both belongs to the same face, and whatever reorders one must
    // reorder the other alike.
    std::vector<std::int32_t> steps;
    std::vector<std::int32_t> faces;
};

// Built on first request and kept. References into a std::map survive later insertions, so a
// caller may hold the result. A model that does not read leaves an empty entry, which orderBench
// reports by its empty steps.
const OrderInput& orderInput(const std::string& size, bool shuffled) {
    static std::map<std::string, OrderInput> inputs;
    const std::string name = size + (shuffled ? "/random" : "/faces");
    auto found = inputs.find(name);
    if (found != inputs.end()) {
        return found->second;
    }
    OrderInput input;
    LoadedModel* m = model(g_modelDir, size);
    if (m != nullptr) {
        const Resolution r{1920, 1080};
        auto& frame = frameFor(r);
        Scene& scene = *m->scene;
        placeCamera(scene, placement(*m, r, Distance::Near));
        // The pass fills the list of visible faces read below. It also leaves the shared scene
        // with this camera, which is harmless to the frame benchmarks since ready places their
        // own.
        renderScene(scene, m->target, frame.data(), r.width, r.height);
        // The benchmark models are wire-frames, whose pass orders nothing:
        // their visible faces get the steps a filled mesh's would.
        const Mesh& mesh = *scene.meshes[0];
        const Mesh::FrameFaces& faces = mesh.frame;
        // The column can be longer than the part in use, so only the first visibleCount entries
        // are copied.
        input.faces.assign(faces.visible.begin(), faces.visible.begin() + faces.visibleCount);
        for (const std::int32_t f : input.faces) {
            input.steps.push_back(depthStep(meanDepth(mesh, f)));
        }
        if (shuffled) {
            std::vector<std::size_t> at(input.steps.size());
            for (std::size_t i = 0; i < at.size(); ++i) {
                at[i] = i;
            }
            // Shuffles positions and not values, so that one permutation serves both columns. With
            // positions 2, 0, 1, steps 7, 5, 9 become 9, 7, 5 and their faces move with them. The
            // fixed seed repeats the same order in each run.
            std::shuffle(at.begin(), at.end(), std::mt19937(99));
            OrderInput mixed;
            for (std::size_t i : at) {
                mixed.steps.push_back(input.steps[i]);
                mixed.faces.push_back(input.faces[i]);
            }
            input = std::move(mixed);
        }
    }
    // The assignment yields the entry in the map, not the local, so the returned reference
    // outlives this call.
    return inputs[name] = std::move(input);
}

enum class SortKind { Ours, StdSort, StdStableSort };

// Ours counts the steps; the sorts order (step, face) pairs by step.
void orderBench(benchmark::State& state, SortKind kind, std::string size, bool shuffled) {
    const OrderInput& input = orderInput(size, shuffled);
    if (input.steps.empty()) {
        state.SkipWithError("model does not read");
        return;
    }
    const auto count = static_cast<std::int32_t>(input.steps.size());
    // The range of the steps is found before the loop, so the counting sort's time does not
    // include the search for it.
    StepRange range;
    for (std::int32_t step : input.steps) {
        range.add(step);
    }
    std::vector<std::int32_t> order(input.faces.size());
    std::vector<std::pair<std::int32_t, std::int32_t>> pairs(input.faces.size());
    // Kept across iterations, so the space the counting sort works in can be reused instead of
    // being made anew each time.
    CountingSpace counts;
    // The larger step is farther and goes first. Only steps are compared: with (5, a), (9, b), (5,
    // c) both sorts put b first, std::stable_sort then keeps a before c, and std::sort may swap
    // them.
    const auto farther = [](const auto& p, const auto& q) { return p.first > q.first; };
    for (auto _ : state) {
        // Refilled before each sort and outside the clock. Otherwise the second iteration would be
        // timed on pairs that are already in order. It is done for every kind, so the loops are
        // alike.
        for (std::size_t i = 0; i < pairs.size(); ++i) {
            pairs[i] = {input.steps[i], input.faces[i]};
        }
        const auto t0 = Clock::now();
        switch (kind) {
        case SortKind::Ours:
            orderFarToNear(input.steps.data(), input.faces.data(), count, count, range,
                           order.data(), counts);
            break;
        case SortKind::StdSort:
            std::sort(pairs.begin(), pairs.end(), farther);
            break;
        case SortKind::StdStableSort:
            std::stable_sort(pairs.begin(), pairs.end(), farther);
            break;
        }
        const auto t1 = Clock::now();
        benchmark::DoNotOptimize(order.data());
        benchmark::DoNotOptimize(pairs.data());
        state.SetIterationTime(seconds(t1 - t0));
    }
    state.counters["keys"] = count;
}

void loadOurs(benchmark::State& state, std::string size) {
    const std::string path = modelPath(g_modelDir, size, ".asc");
    double faces = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        std::unique_ptr<Scene> scene = readModelFile(path);
        // The clock stops before the result is looked at, and the scene is destroyed at the end of
        // the loop body, so freeing it is not part of the load time.
        const auto t1 = Clock::now();
        if (scene == nullptr) {
            state.SkipWithError("model does not read");
            return;
        }
        faces = scene->meshes[0]->faceCount;
        state.SetIterationTime(seconds(t1 - t0));
    }
    state.counters["faces"] = faces;
    // Opened at its end, the stream's position is the file's size. The .asc and .obj files differ
    // in size for the same mesh, so this counter is needed to compare the loaders per byte.
    state.counters["bytes"] = static_cast<double>(std::ifstream(path, std::ios::ate).tellg());
}

// The heap a loaded model holds once it has been drawn: the scene with its
// records, columns and the scratch of the frame pass, as the allocation
// functions count it. The render target belongs to the effect, not to the
// model, and is sized before the count starts. The time is that of the load
// and one pass.
void memoryOurs(benchmark::State& state, std::string size) {
    const std::string path = modelPath(g_modelDir, size, ".asc");
    const Resolution r{1920, 1080};
    auto& frame = frameFor(r);
    double bytes = 0;
    double faces = 0;
    for (auto _ : state) {
        auto target = std::make_unique<RenderTarget>();
        setViewport(*target, r.width, r.height);
        // Recorded so that renderScene finds the target already at this size; sizing it during the
        // pass would add its memory to the model's.
        target->lastWidth = r.width;
        target->lastHeight = r.height;
        const std::int64_t before = alloc_count::liveBytes();
        std::unique_ptr<Scene> scene = readModelFile(path);
        if (scene == nullptr) {
            state.SkipWithError("model does not read");
            return;
        }
        renderScene(*scene, *target, frame.data(), r.width, r.height);
        // Must be read while the scene is still alive, as its destruction at the end of the
        // iteration takes the bytes off again. The count is that of the calling thread, the one
        // that loads and draws here.
        bytes = static_cast<double>(alloc_count::liveBytes() - before);
        faces = scene->meshes[0]->faceCount;
    }
    // Bytes per face make the sizes comparable: 2,400,000 bytes for 10,000 faces show as 240. A
    // mesh without faces gives 0 and no division by zero.
    state.counters["bytes_per_face"] = faces > 0 ? bytes / faces : 0.0;
    state.counters["faces"] = faces;
}

void loadTinyobj(benchmark::State& state, std::string size) {
    const std::string path = modelPath(g_modelDir, size, ".obj");
    double faces = 0;
    for (auto _ : state) {
        // The clock starts before the containers are made, so their allocation counts as part of
        // the load, as the scene's does in loadOurs. They are destroyed after it has stopped.
        const auto t0 = Clock::now();
        auto attrib = std::make_unique<tinyobj::attrib_t>();
        std::vector<tinyobj::shape_t> shapes;
        std::vector<tinyobj::material_t> materials;
        std::string warn;
        std::string err;
        const bool ok =
            tinyobj::LoadObj(attrib.get(), &shapes, &materials, &warn, &err, path.c_str());
        const auto t1 = Clock::now();
        // An OBJ file can be parsed without error and yet hold no shape; the second test protects
        // the access to shapes[0] below.
        if (!ok || shapes.empty()) {
            state.SkipWithError("OBJ does not read");
            return;
        }
        faces = static_cast<double>(shapes[0].mesh.num_face_vertices.size());
        state.SetIterationTime(seconds(t1 - t0));
    }
    state.counters["faces"] = faces;
    state.counters["bytes"] = static_cast<double>(std::ifstream(path, std::ios::ate).tellg());
}

// kwo-host's clear of the frame before each pass, against memset of the same
// bytes: a colour memset can write itself (black) and one it cannot.
void clearKwoHost(benchmark::State& state, Resolution r, std::uint32_t color) {
    auto& frame = frameFor(r);
    for (auto _ : state) {
        // The length is in pixels here but in bytes for memset: 307200 against 1228800 for a
        // 640x480 frame.
        kwo_client::clearFrame(frame.data(), frame.size(), color);
        benchmark::DoNotOptimize(frame.data());
        benchmark::ClobberMemory();
    }
}

void clearMemset(benchmark::State& state, Resolution r) {
    auto& frame = frameFor(r);
    for (auto _ : state) {
        // memset repeats one byte, so each pixel becomes 0x5A5A5A5A. The cost of a plain fill is
        // what counts here, not the colour.
        std::memset(frame.data(), 0x5A, frame.size() * sizeof(std::uint32_t));
        benchmark::DoNotOptimize(frame.data());
        benchmark::ClobberMemory();
    }
}

// The span set-up of one triangle covering every row of the frame, its
// corners billions of rows and columns off the screen (where the 16.16 walk
// needs 64 bits), against the same shape with its corners just off the
// screen. Both store the same rows; a walk that stepped through the rows off
// the screen one by one would make the far one seconds slower.
enum class Corners { FarOff, Near };

void fillOffScreen(benchmark::State& state, Corners corners, bool smooth, Resolution r) {
    RenderTarget target;
    setViewport(target, r.width, r.height);
    constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    // Eight rows beyond the screen at each end: -8 to 488 for a height of 480, so rows 0 to 479
    // are all covered.
    const std::int32_t nearMin = -8;
    const std::int32_t nearMax = r.height + 8;
    // Long edge a column left of the screen, short edges along x = y.
    const std::int32_t low = corners == Corners::FarOff ? kMin : nearMin;
    const std::int32_t high = corners == Corners::FarOff ? kMax : nearMax;
    // The edge from a to c is vertical at x = low, the one from a to b runs along x = y, and the
    // one from b to c lies below the last row. On screen row 100 the triangle reaches from left of
    // the screen to x = 100, whichever corners are chosen.
    const SpanVertex a{low, low, 40};
    const SpanVertex b{high, high, 200};
    const SpanVertex c{low, high, 120};
    for (auto _ : state) {
        if (smooth) {
            prepareSmoothSpans(target, a, b, c);
        } else {
            prepareFlatSpans(target, a, b, c);
        }
        benchmark::DoNotOptimize(target.spans.leftX.data());
        benchmark::ClobberMemory();
    }
    state.counters["rows"] = r.height;
}

// Every number the reader converts, in file order, as the texts the file
// holds: the integers (vertex and face numbers, indices) and the coordinates.
struct Numbers {
    // Each number in both strings is followed by exactly one space, also the last. loadFromChars
    // steps over that space without looking at it.
    std::string integers;
    std::string reals;
};

const Numbers& numbersOf(const std::string& size) {
    static std::map<std::string, Numbers> made;
    auto found = made.find(size);
    if (found != made.end()) {
        return found->second;
    }
    Numbers n;
    std::ifstream in(modelPath(g_modelDir, size, ".asc"));
    std::string line;
    // Copies the numbers out of a piece of text and drops all else. From "X:-1.5 Y:2" it finds a
    // start at the minus sign and an end at the space, then a start at the 2 and no end, so the
    // rest is taken: the result is "-1.5 2 ".
    auto field = [&](const std::string& from, std::string& to) {
        std::size_t p = 0;
        while (p < from.size()) {
            const std::size_t b = from.find_first_of("-0123456789", p);
            if (b == std::string::npos) {
                break;
            }
            const std::size_t e = from.find_first_not_of("-0123456789.", b);
            to.append(from, b, (e == std::string::npos ? from.size() : e) - b);
            to.push_back(' ');
            p = e == std::string::npos ? from.size() : e;
        }
    };
    while (std::getline(in, line)) {
        // rfind with position 0 tests for a prefix without searching the line. Asking for "X:" as
        // well passes over lines that begin with the same word but carry no coordinates.
        if (line.rfind("Vertex ", 0) == 0 && line.find("X:") != std::string::npos) {
            // The first colon parts the vertex number from its coordinates: "Vertex 3: X:0.5 Y:1
            // Z:-2" adds "3 " to the integers and "0.5 1 -2 " to the reals.
            const std::size_t colon = line.find(':');
            field(line.substr(0, colon), n.integers);
            field(line.substr(colon), n.reals);
        } else if (line.rfind("Face ", 0) == 0 && line.find("A:") != std::string::npos) {
            // Cut before "AB:" so that the numbers after it stay out: "Face 0: A:1 B:2 C:3 AB:1"
            // adds "0 1 2 3 ". Without an "AB:" find returns npos, and substr then takes the whole
            // line.
            field(line.substr(0, line.find("AB:")), n.integers);
        }
    }
    return made[size] = std::move(n);
}

// A floor for the load time: converting the same numbers with no line parsing, no file access and
// no scene built. The texts are gathered before the loop.
void loadFromChars(benchmark::State& state, std::string size) {
    const Numbers& n = numbersOf(size);
    if (n.reals.empty()) {
        state.SkipWithError("model file missing");
        return;
    }
    for (auto _ : state) {
        const auto t0 = Clock::now();
        float realSum = 0.0f;
        std::int32_t integerSum = 0;
        for (const char *p = n.reals.data(), *end = p + n.reals.size(); p < end;) {
            float v = 0.0f;
            // ptr is left on the space behind the number and the 1 steps over it, so the last
            // number brings p exactly to end. Text that is no number would leave ptr where it was,
            // and the 1 still moves the loop on.
            p = std::from_chars(p, end, v).ptr + 1;
            realSum += v;
        }
        for (const char *p = n.integers.data(), *end = p + n.integers.size(); p < end;) {
            std::int32_t v = 0;
            p = std::from_chars(p, end, v).ptr + 1;
            integerSum += v;
        }
        const auto t1 = Clock::now();
        // The sums exist only so that the conversions have a use; unobserved, the compiler could
        // remove them.
        benchmark::DoNotOptimize(realSum);
        benchmark::DoNotOptimize(integerSum);
        state.SetIterationTime(seconds(t1 - t0));
    }
}

// ---- the checks the timings rest on ----

bool checkStagedFrame(const std::string& size, Resolution r, Distance d) {
    LoadedModel* m = model(g_modelDir, size);
    // Two scenes read afresh, not the shared one, so that both begin from the same untouched
    // positions and turn in step.
    std::unique_ptr<Scene> a = readModelFile(m->ascPath);
    std::unique_ptr<Scene> b = readModelFile(m->ascPath);
    RenderTarget ta;
    RenderTarget tb;
    const CameraPlacement p = placement(*m, r, d);
    placeCamera(*a, p);
    placeCamera(*b, p);
    std::vector<std::uint32_t> fa(static_cast<std::size_t>(r.width) * r.height);
    std::vector<std::uint32_t> fb(fa.size());
    // Both sides start with an ordinary pass, since passByStages needs a target that is already
    // sized. The pixels of this pass are not compared.
    renderScene(*a, ta, fa.data(), r.width, r.height);
    renderScene(*b, tb, fb.data(), r.width, r.height);
    for (int frame = 0; frame < 4; ++frame) {
        // Both frames are cleared each time, so that a line missing from one cannot be hidden by
        // pixels left from the frame before.
        std::fill(fa.begin(), fa.end(), 0u);
        std::fill(fb.begin(), fb.end(), 0u);
        renderScene(*a, ta, fa.data(), r.width, r.height);
        passByStages(*b, tb, fb.data());
        const Mesh& ma = *a->meshes[0];
        const Mesh& mb = *b->meshes[0];
        for (std::int32_t i = 0; i < ma.vertexCount; ++i) {
            const Vec3 pa = ma.position(i);
            const Vec3 pb = mb.position(i);
            // Exact comparison of the coordinates is meant: the staged pass has to do the same
            // arithmetic in the same order, and a rounding difference would add up over the turns.
            if (pa.x != pb.x || pa.y != pb.y || pa.z != pb.z) {
                std::printf("staged frame: vertex %d differs (%s %s %s)\n", i, size.c_str(),
                            resolutionName(r).c_str(), distanceName(d));
                return false;
            }
        }
        // Two empty frames would be equal too, so a frame in which every pixel is 0 fails as well.
        if (fa != fb || std::count(fa.begin(), fa.end(), 0u) == static_cast<long>(fa.size())) {
            std::printf("staged frame: pixels differ or none drawn (%s %s %s)\n", size.c_str(),
                        resolutionName(r).c_str(), distanceName(d));
            return false;
        }
    }
    return true;
}

bool checkAllocations(const std::string& size, Resolution r, Distance d) {
    LoadedModel* m = model(g_modelDir, size);
    std::unique_ptr<Scene> scene = readModelFile(m->ascPath);
    RenderTarget target;
    placeCamera(*scene, placement(*m, r, d));
    std::vector<std::uint32_t> frame(static_cast<std::size_t>(r.width) * r.height);
    // Taken once the scene and the frame exist, so that the first difference holds only what the
    // first pass allocates. With a start of 1000 and 1040 after that pass, first is 40, and later
    // is 0 if the count is still 1040 after eight more.
    const std::uint64_t start = alloc_count::allocations();
    renderScene(*scene, target, frame.data(), r.width, r.height);
    const std::uint64_t first = alloc_count::allocations() - start;
    for (int i = 0; i < 8; ++i) {
        renderScene(*scene, target, frame.data(), r.width, r.height);
    }
    // Computed before the printf, which may itself allocate a buffer for the output.
    const std::uint64_t later = alloc_count::allocations() - start - first;
    std::printf("allocations %-6s %-9s %-4s: first pass %llu, next 8 passes %llu\n", size.c_str(),
                resolutionName(r).c_str(), distanceName(d), static_cast<unsigned long long>(first),
                static_cast<unsigned long long>(later));
    return later == 0 || !alloc_count::counting();
}

// The share of lit pixels of each picture with a lit pixel of the other within
// one pixel: both rasterize the same lines, by their own rules.
bool checkLlvmpipePicture(const std::string& size, Resolution r, Distance d) {
    LoadedModel* m = model(g_modelDir, size);
    std::unique_ptr<Scene> scene = readModelFile(m->ascPath);
    RenderTarget target;
    const CameraPlacement p = placement(*m, r, d);
    placeCamera(*scene, p);
    std::vector<std::uint32_t> ours(static_cast<std::size_t>(r.width) * r.height, 0u);
    renderScene(*scene, target, ours.data(), r.width, r.height); // the model turned one degree
    // Where the peer's transform puts each vertex, against the module's screen position.
    float t[16];
    // The same single step that the pass above turned the model by. m->positions are the vertices
    // before any turn, so the turn has to come from this matrix.
    gl_peer::transform(r, p, 1, t);
    double worst = 0.0;
    const Mesh& mesh = *scene->meshes[0];
    for (std::int32_t i = 0; i < mesh.vertexCount; ++i) {
        const float* q = &m->positions[3 * static_cast<std::size_t>(i)];
        double clip[4];
        for (int k = 0; k < 4; ++k) {
            // The matrix is stored by columns: t[0] to t[3] multiply x, the next four y, the next
            // four z, and t[12] to t[15] are the translation.
            clip[k] =
                double{t[k]} * q[0] + double{t[4 + k]} * q[1] + double{t[8 + k]} * q[2] + t[12 + k];
        }
        // Division by w gives -1 to 1 across the frame, which is mapped to 0 to width: 0 lands on
        // 320 at a width of 640. y is mapped the same way without a flip, so row 0 belongs to -1
        // in both pictures.
        const double x = (clip[0] / clip[3] + 1.0) * r.width / 2;
        const double y = (clip[1] / clip[3] + 1.0) * r.height / 2;
        worst = std::max({worst, std::fabs(x - mesh.vertices.screen[i].x),
                          std::fabs(y - mesh.vertices.screen[i].y)});
    }
    std::vector<std::uint32_t> theirs;
    if (!gl_peer::use(gl_peer::Threads::Single) || !gl_peer::prepare(*m, r)) {
        std::printf("llvmpipe: %s\n", gl_peer::lastError().c_str());
        return false;
    }
    // Cleared before the draw so that only this frame is read back, and again afterwards so that
    // the picture is not left in the peer's buffer.
    gl_peer::clear();
    gl_peer::drawFrame(*m, r, p, 1);
    gl_peer::readPixels(r, theirs);
    gl_peer::clear();
    // Looks at the pixel and its eight neighbours, leaving out those off the frame; at the corner
    // (0, 0) four remain.
    const auto near = [&](const std::vector<std::uint32_t>& picture, std::int32_t x,
                          std::int32_t y) {
        for (std::int32_t dy = -1; dy <= 1; ++dy) {
            for (std::int32_t dx = -1; dx <= 1; ++dx) {
                const std::int32_t u = x + dx, v = y + dy;
                if (u >= 0 && v >= 0 && u < r.width && v < r.height &&
                    picture[static_cast<std::size_t>(v) * r.width + u] != 0) {
                    return true;
                }
            }
        }
        return false;
    };
    // Matching is counted in both directions. One alone would miss extra lines: a picture with
    // half of the lines still finds all its pixels in the full one, while the full one does not
    // find its own in the half.
    std::uint64_t litOurs = 0, litTheirs = 0, matchedOurs = 0, matchedTheirs = 0;
    for (std::int32_t y = 0; y < r.height; ++y) {
        for (std::int32_t x = 0; x < r.width; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * r.width + x;
            if (ours[i] != 0) {
                ++litOurs;
                matchedOurs += near(theirs, x, y) ? 1 : 0;
            }
            if (theirs[i] != 0) {
                ++litTheirs;
                matchedTheirs += near(ours, x, y) ? 1 : 0;
            }
        }
    }
    // A picture with nothing lit gets a share of 0 and so fails, without a division by zero. With
    // 9950 of 10000 lit pixels matched the share is 0.995, which passes the limit of 0.99.
    const double a = litOurs ? static_cast<double>(matchedOurs) / litOurs : 0.0;
    const double b = litTheirs ? static_cast<double>(matchedTheirs) / litTheirs : 0.0;
    std::printf("llvmpipe %-6s %-9s %-4s: vertices within %.2f pixels; lit %llu vs %llu, "
                "matched within a pixel %.4f / %.4f\n",
                size.c_str(), resolutionName(r).c_str(), distanceName(d), worst,
                static_cast<unsigned long long>(litOurs),
                static_cast<unsigned long long>(litTheirs), a, b);
    return worst < 1.5 && a > 0.99 && b > 0.99;
}

bool runChecks(bool withGl, const std::vector<std::string>& sizes) {
    bool ok = true;
    for (const std::string& size : sizes) {
        if (size == "large") {
            continue; // the same code at a tenth of the run time covers it
        }
        for (Resolution r : kResolutions) {
            for (Distance d : kDistances) {
                // The check stands to the left of && so that it runs even when an earlier one has
                // failed; the other way round, the first failure would silence the rest.
                ok = checkStagedFrame(size, r, d) && ok;
                ok = checkAllocations(size, r, d) && ok;
                if (withGl) {
                    ok = checkLlvmpipePicture(size, r, d) && ok;
                }
            }
        }
    }
    if (!alloc_count::counting()) {
        std::printf("allocations: not counted under the address sanitizer\n");
    }
    std::printf(ok ? "checks passed\n" : "CHECKS FAILED\n");
    return ok;
}

// Builds names such as frame/ours/small/640x480/far, whose parts can be picked with the library's
// filter flag. Ours and its peers share the tail, so their rows can be matched. Nothing runs here;
// the arguments are stored with each benchmark until main starts the run.
void registerAll(bool withGl, const std::vector<std::string>& sizes) {
    using benchmark::RegisterBenchmark;
    for (const std::string& size : sizes) {
        for (Resolution r : kResolutions) {
            for (Distance d : kDistances) {
                const std::string tail =
                    "/" + size + "/" + resolutionName(r) + "/" + distanceName(d);
                RegisterBenchmark(("frame/ours" + tail).c_str(), frameOurs, size, r, d)
                    ->UseRealTime()
                    ->Unit(benchmark::kMicrosecond);
                if (withGl) {
                    // Wall time is used because llvmpipe can draw on threads of its own, whose
                    // work the CPU time of the calling thread would not show. frame/ours uses it
                    // too, so that the figures compare.
                    RegisterBenchmark(("frame/llvmpipe-1t" + tail).c_str(), frameLlvmpipe,
                                      gl_peer::Threads::Single, size, r, d)
                        ->UseRealTime()
                        ->Unit(benchmark::kMicrosecond);
                    RegisterBenchmark(("frame/llvmpipe-mt" + tail).c_str(), frameLlvmpipe,
                                      gl_peer::Threads::Default, size, r, d)
                        ->UseRealTime()
                        ->Unit(benchmark::kMicrosecond);
                }
                // Manual time requires the function to call SetIterationTime in each iteration, as
                // stages, orderBench and the load benchmarks do.
                RegisterBenchmark(("stages/ours" + tail).c_str(), stages, size, r, d)
                    ->UseManualTime()
                    ->Unit(benchmark::kMicrosecond);
            }
        }
        for (bool shuffled : {false, true}) {
            const std::string tail = "/" + size + (shuffled ? "/random" : "/faces");
            RegisterBenchmark(("sort/ours" + tail).c_str(), orderBench, SortKind::Ours, size,
                              shuffled)
                ->UseManualTime()
                ->Unit(benchmark::kMicrosecond);
            RegisterBenchmark(("sort/std_sort" + tail).c_str(), orderBench, SortKind::StdSort, size,
                              shuffled)
                ->UseManualTime()
                ->Unit(benchmark::kMicrosecond);
            RegisterBenchmark(("sort/std_stable_sort" + tail).c_str(), orderBench,
                              SortKind::StdStableSort, size, shuffled)
                ->UseManualTime()
                ->Unit(benchmark::kMicrosecond);
        }
        RegisterBenchmark(("load/ours/" + size).c_str(), loadOurs, size)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
        RegisterBenchmark(("load/tinyobj/" + size).c_str(), loadTinyobj, size)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
        RegisterBenchmark(("load/from_chars/" + size).c_str(), loadFromChars, size)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
        // Held to one iteration: the heap size is the result here, and repeating the load would
        // not sharpen it.
        RegisterBenchmark(("memory/ours/" + size).c_str(), memoryOurs, size)
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
    }
    for (Resolution r : kResolutions) {
        RegisterBenchmark(("lines/long/" + resolutionName(r)).c_str(), linesLong, r)
            ->Unit(benchmark::kMicrosecond);
        RegisterBenchmark(("lines/stores/" + resolutionName(r)).c_str(), linesStores, r)
            ->Unit(benchmark::kMicrosecond);
        RegisterBenchmark(("clear/kwo-host/black/" + resolutionName(r)).c_str(), clearKwoHost, r,
                          0x000000u)
            ->Unit(benchmark::kMicrosecond);
        RegisterBenchmark(("clear/kwo-host/colour/" + resolutionName(r)).c_str(), clearKwoHost, r,
                          0x203040u)
            ->Unit(benchmark::kMicrosecond);
        RegisterBenchmark(("clear/memset/" + resolutionName(r)).c_str(), clearMemset, r)
            ->Unit(benchmark::kMicrosecond);
        for (const bool smooth : {false, true}) {
            const std::string tail = std::string(smooth ? "smooth/" : "flat/") + resolutionName(r);
            RegisterBenchmark(("fill/far-off/" + tail).c_str(), fillOffScreen, Corners::FarOff,
                              smooth, r)
                ->Unit(benchmark::kMicrosecond);
            RegisterBenchmark(("fill/near/" + tail).c_str(), fillOffScreen, Corners::Near, smooth,
                              r)
                ->Unit(benchmark::kMicrosecond);
        }
    }
}
} // namespace

int main(int argc, char** argv) {
    bool check = false;
    bool requireGl = false;
    bool noGl = false;
    // Counts the arguments left for the benchmark library, starting at 1 to keep the program name.
    // kept never runs ahead of i, so moving the others down cannot overwrite one not yet read.
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--models=", 0) == 0) {
            // 9 is the length of "--models=", so "--models=/tmp/m" leaves "/tmp/m".
            g_modelDir = arg.substr(9);
        } else if (arg == "--check") {
            check = true;
        } else if (arg == "--require-gl") {
            requireGl = true;
        } else if (arg == "--no-gl") {
            noGl = true;
        } else {
            argv[kept++] = argv[i];
        }
    }
    argc = kept;
    // Initialize takes its own flags out of argv, and what is still there is unknown to both.
    // Hence the options above had to be removed first, or they would be reported as errors.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    std::vector<std::string> sizes;
    for (const char* size : kSizes) {
        // A size needs both files, since the .obj is the one tinyobjloader reads. A missing size
        // is dropped silently as long as another one is left.
        if (fileExists(modelPath(g_modelDir, size, ".asc")) &&
            fileExists(modelPath(g_modelDir, size, ".obj"))) {
            sizes.emplace_back(size);
        }
    }
    if (sizes.empty()) {
        std::printf("no models in %s: run tools/make_bench_models.py %s\n", g_modelDir.c_str(),
                    g_modelDir.c_str());
        return 1;
    }
    // With --no-gl the peer is not even tried. No message is printed then, and --require-gl has no
    // effect.
    const bool withGl = !noGl && gl_peer::use(gl_peer::Threads::Single);
    if (!withGl && !noGl) {
        std::printf("llvmpipe peer unavailable: %s\n", gl_peer::lastError().c_str());
        if (requireGl) {
            return 77;
        }
    }
    benchmark::AddCustomContext("llvmpipe", withGl ? "yes" : "no");
    benchmark::AddCustomContext("allocations_counted", alloc_count::counting() ? "yes" : "no");
    // The checks come before anything is registered, so a failure ends the run with 1 and no
    // timings are printed.
    if (check && !runChecks(withGl, sizes)) {
        return 1;
    }
    registerAll(withGl, sizes);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
