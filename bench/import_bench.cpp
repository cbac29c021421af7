// The model import's own work (placing, joining, checking and fitting the
// meshes, and writing the model file) against assimp's read of the same
// file, as a ratio taken within each repetition; and the simplification to
// 50 000 faces. The mesh is a torus of about 500 000 triangles, written here
// as a binary STL (which assimp reads for the import) and a binary PLY (which
// the import reads itself, set against assimp's read of it).
//
// The files go to a folder in memory (/dev/shm) where there is one, so that
// the timings are of the work and not of the disk.
//
//   import_bench [--folder DIR] [--repetitions N] [--size N]
#include "import/mesh_simplification.hpp"
#include "import/model_import.hpp"
#include "import/source_scene.hpp"

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr long long kSimplifiedFaces = 50000;
constexpr double kTarget = 2.0;

struct Torus {
    std::vector<float> positions;
    std::vector<std::uint32_t> corners;
};

// n x n quads, two triangles each, wound outward.
Torus torus(int n) {
    Torus t;
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            const double a = 2 * std::numbers::pi * i / n;
            const double b = 2 * std::numbers::pi * j / n;
            const double r = 1.0 + 0.4 * std::cos(b);
            t.positions.insert(t.positions.end(), {static_cast<float>(r * std::cos(a)),
                                                   static_cast<float>(0.4 * std::sin(b)),
                                                   static_cast<float>(r * std::sin(a))});
        }
    }
    const auto at = [n](int i, int j) { return static_cast<std::uint32_t>((i % n) * n + j % n); };
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            t.corners.insert(t.corners.end(), {at(i, j), at(i + 1, j + 1), at(i + 1, j), at(i, j),
                                               at(i, j + 1), at(i + 1, j + 1)});
        }
    }
    return t;
}

template <class T>
void put(std::ofstream& out, const T& value) {
    out.write(reinterpret_cast<const char*>(&value), sizeof value);
}

void writeStl(const Torus& t, const fs::path& file) {
    std::ofstream out(file, std::ios::binary);
    char header[80] = "a torus for the import benchmark";
    out.write(header, sizeof header);
    put(out, static_cast<std::uint32_t>(t.corners.size() / 3));
    for (std::size_t f = 0; f < t.corners.size(); f += 3) {
        const float normal[3] = {0, 0, 0};
        put(out, normal);
        for (int k = 0; k < 3; ++k) {
            const float* p = t.positions.data() + 3 * std::size_t{t.corners[f + k]};
            const float corner[3] = {p[0], p[1], p[2]};
            put(out, corner);
        }
        put(out, std::uint16_t{0});
    }
}

void writePly(const Torus& t, const fs::path& file) {
    std::ofstream out(file, std::ios::binary);
    out << "ply\nformat binary_little_endian 1.0\nelement vertex " << t.positions.size() / 3
        << "\nproperty float x\nproperty float y\nproperty float z\nelement face "
        << t.corners.size() / 3 << "\nproperty list uchar int vertex_indices\nend_header\n";
    out.write(reinterpret_cast<const char*>(t.positions.data()),
              static_cast<std::streamsize>(t.positions.size() * sizeof(float)));
    for (std::size_t f = 0; f < t.corners.size(); f += 3) {
        put(out, std::uint8_t{3});
        for (int k = 0; k < 3; ++k) {
            put(out, static_cast<std::int32_t>(t.corners[f + k]));
        }
    }
}

class Quiet : public kwo_import::ImportProgress {};

double seconds(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

struct Sample {
    double assimpRead = 0; // the peer
    double ownWork = 0;    // placing to writing
    double simplify = 0;
};

// assimp's read as the import has it done: validated, triangulated, sorted.
double assimpRead(const fs::path& file) {
    return seconds([&] {
        Assimp::Importer importer;
        const aiScene* scene =
            importer.ReadFile(file.string(), aiProcess_ValidateDataStructure |
                                                 aiProcess_Triangulate | aiProcess_SortByPType);
        if (scene == nullptr) {
            std::fprintf(stderr, "assimp cannot read %s\n", file.string().c_str());
            std::exit(1);
        }
    });
}

// Our work on an STL: assimp has read it for the import; the rest is timed.
Sample sampleStl(const fs::path& stl, const fs::path& out) {
    Sample s;
    Quiet quiet;
    s.assimpRead = assimpRead(stl);
    const kwo_import::SourceScene source(stl, quiet);
    kwo_import::ImportReport report;
    kwo_import::ImportedModel model;
    s.ownWork = seconds([&] {
        model = kwo_import::prepareModel(source.scene(), source.extension(), "torus", {}, report,
                                         quiet);
        kwo_import::writeModelFile(model, out, quiet);
    });
    s.simplify = seconds([&] { kwo_import::simplifyModel(model, kSimplifiedFaces); });
    if (model.faceCount() > kSimplifiedFaces) {
        std::fprintf(stderr, "the simplification left %lld faces\n", model.faceCount());
        std::exit(1);
    }
    return s;
}

// The whole import of a PLY, its own reading included, against assimp's read of it.
Sample samplePly(const fs::path& ply, const fs::path& out) {
    Sample s;
    Quiet quiet;
    s.assimpRead = assimpRead(ply);
    s.ownWork = seconds([&] { kwo_import::importModel(ply, out, {}, quiet); });
    return s;
}

struct Spread {
    double median, low, high;
};

Spread spreadOf(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return {values[values.size() / 2], values.front(), values.back()};
}

void printRow(const char* what, const std::vector<double>& values, const char* unit) {
    const Spread s = spreadOf(values);
    std::printf("| %s | %.3f%s (%.3f–%.3f) |\n", what, s.median, unit, s.low, s.high);
}

} // namespace

int main(int argc, char** argv) {
    std::error_code error;
    fs::path folder =
        (fs::is_directory("/dev/shm", error) ? fs::path("/dev/shm") : fs::temp_directory_path()) /
        ("import-bench-" + std::to_string(std::random_device{}()));
    int repetitions = 7;
    int size = 500; // 500 x 500 x 2 = 500 000 triangles
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--folder") == 0) {
            folder = argv[i + 1];
        } else if (std::strcmp(argv[i], "--repetitions") == 0) {
            repetitions = std::max(1, std::atoi(argv[i + 1]));
        } else if (std::strcmp(argv[i], "--size") == 0) {
            size = std::max(4, std::atoi(argv[i + 1]));
        }
    }
    fs::create_directories(folder);
    const Torus t = torus(size);
    const fs::path stl = folder / "torus.stl";
    const fs::path ply = folder / "torus.ply";
    writeStl(t, stl);
    writePly(t, ply);
    std::printf("import of a torus of %zu triangles, %d repetitions, interleaved at random\n\n",
                t.corners.size() / 3, repetitions);

    std::vector<double> stlShare, plyShare, simplifyShare, assimpSeconds, ownSeconds,
        simplifySeconds;
    std::mt19937 pick(std::random_device{}());
    for (int r = 0; r < repetitions; ++r) {
        Sample stlSample, plySample;
        if (pick() % 2 == 0) {
            stlSample = sampleStl(stl, folder / "stl.asc");
            plySample = samplePly(ply, folder / "ply.asc");
        } else {
            plySample = samplePly(ply, folder / "ply.asc");
            stlSample = sampleStl(stl, folder / "stl.asc");
        }
        stlShare.push_back(stlSample.ownWork / stlSample.assimpRead);
        simplifyShare.push_back(stlSample.simplify / stlSample.assimpRead);
        plyShare.push_back(plySample.ownWork / plySample.assimpRead);
        assimpSeconds.push_back(stlSample.assimpRead * 1000);
        ownSeconds.push_back(stlSample.ownWork * 1000);
        simplifySeconds.push_back(stlSample.simplify * 1000);
    }
    std::printf("| measure | median (lowest–highest) |\n|---|---|\n");
    printRow("binary STL: the import's own work ÷ assimp's read", stlShare, "");
    printRow("binary STL: simplifying to 50 000 faces ÷ assimp's read", simplifyShare, "");
    printRow("binary PLY: the whole import (its own PLY reader) ÷ assimp's read", plyShare, "");
    printRow("binary STL: assimp's read", assimpSeconds, " ms");
    printRow("binary STL: the import's own work", ownSeconds, " ms");
    printRow("binary STL: simplifying to 50 000 faces", simplifySeconds, " ms");
    const double share = spreadOf(stlShare).median;
    std::printf("\ntarget: the import's own work at most %.1f x assimp's read: %.3f, %s\n", kTarget,
                share, share <= kTarget ? "met" : "not met");
    fs::remove_all(folder);
    return 0;
}
