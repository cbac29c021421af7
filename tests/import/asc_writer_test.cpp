// The model file the import writes, read back with the effect's reader.
#include "import/asc_writer.hpp"
#include "read_back.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace import_test {
namespace {

// Writes models into a temporary folder with the import's writer and checks the file in two ways:
// as text, character by character, and by what the effect's reader makes of it. The writeModel
// helpers do the writing and hand back the path, which textOf or readBack then opens. A Recorder
// in place of the silent progress collects the writer's reports and can ask it to stop. The large
// model of manyLines serves both the test of chunks and the test of stopping, which need several
// reports.
class NoProgress : public kwo_import::ImportProgress {};

fs::path writeModel(const TempFolder& folder, const kwo_import::ImportedModel& model,
                    kwo_import::ImportProgress& progress) {
    const fs::path file = folder / "model.asc";
    // Closes the file when the function returns and also when writeAsc throws. Callers read the
    // file right after the return, and text still held in the stream's buffer would be missing
    // without the close.
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> out(
        std::fopen(file.string().c_str(), "wb"), std::fclose);
    kwo_import::writeAsc(model, out.get(), progress);
    return file;
}

fs::path writeModel(const TempFolder& folder, const kwo_import::ImportedModel& model) {
    NoProgress quiet;
    return writeModel(folder, model, quiet);
}

// What the writer said of its stage, and a stop asked for after `stopAfter` reports.
class Recorder : public kwo_import::ImportProgress {
  public:
    // The default of -1 equals no number of reports, so such a recorder does not ask for a stop.
    explicit Recorder(int stopAfter = -1) : stopAfter_(stopAfter) {}
    void begin(const char* stage, long total) override {
        stages.push_back(stage);
        // The parameter hides the field of the same name, hence this->.
        this->total = total;
    }
    void advance(long done) override { reports.push_back(done); }
    // True only while the count is exactly stopAfter_: with 2 it is false after one report and
    // true after the second. A writer that went on regardless would add a third report, which the
    // stop test notices.
    bool stopRequested() override { return static_cast<int>(reports.size()) == stopAfter_; }

    std::vector<std::string> stages;
    // Stays -1 until begin is called, so a stage that was not announced cannot pass for one with a
    // total of 0.
    long total = -1;
    std::vector<long> reports;

  private:
    int stopAfter_;
};

// Uses the writer's own formatting, so expected texts built from it check how lines are joined,
// not how they look. The look is fixed by the literal lines in
// KeepsTheClassicLayoutWithinTheReadersLimits.
std::string vertexLine(std::size_t index, float x, float y, float z) {
    char line[kwo_import::kLineCapacity];
    return {line, kwo_import::vertexLine(line, index, x, y, z)};
}

std::string textOf(const fs::path& file) {
    std::ifstream in(file);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

kwo_import::ImportedMesh triangleMesh(std::vector<float> positions, std::string name = "") {
    kwo_import::ImportedMesh mesh;
    mesh.name = std::move(name);
    mesh.positions = std::move(positions);
    // Each three vertices in a row make one face: six vertices give 0 1 2 and 3 4 5, and one or
    // two left over get none. Written as v + 2 < count because count - 2 would wrap around for an
    // empty mesh.
    for (std::uint32_t v = 0; v + 2 < mesh.vertexCount(); v += 3) {
        mesh.corners.insert(mesh.corners.end(), {v, v + 1, v + 2});
    }
    return mesh;
}

TEST(AscWriter, NumbersReadBackAsTheSameFloats) {
    // The ends of the float range, a denormal, a neighbour of 1, a negative zero and values
    // without a short decimal form. 16777217 is not a float and is rounded to 16777216 before the
    // writer sees it. The 18 values fill six vertices; keep the number a multiple of three when
    // adding some.
    const float tricky[] = {0.1f,
                            1.0f / 3.0f,
                            -2.5e-7f,
                            123456.789f,
                            16777217.0f,
                            1e30f,
                            std::numeric_limits<float>::max(),
                            -std::numeric_limits<float>::max(),
                            std::numeric_limits<float>::min(),
                            std::numeric_limits<float>::denorm_min(),
                            std::nextafter(1.0f, 2.0f),
                            -0.0f,
                            7.0f,
                            -80.0f,
                            0.3f,
                            2.7182817f,
                            -1.17549435e-38f,
                            9.99999944e-11f};
    std::vector<float> positions(std::begin(tricky), std::end(tricky));
    kwo_import::ImportedModel model;
    model.meshes.push_back(triangleMesh(positions));
    const TempFolder folder;
    const ReadModel read = readBack(writeModel(folder, model));
    ASSERT_EQ(read.failure, "");
    ASSERT_EQ(read.meshes.size(), 1u);
    const std::vector<Vec>& vertices = read.meshes[0].vertices;
    ASSERT_EQ(vertices.size(), positions.size() / 3);
    for (std::size_t v = 0; v < vertices.size(); ++v) {
        // The reader stores the file's (first, second, third) as (x, z, y).
        const float got[3] = {static_cast<float>(vertices[v].x), static_cast<float>(vertices[v].z),
                              static_cast<float>(vertices[v].y)};
        for (int k = 0; k < 3; ++k) {
            // Compares bits because == takes -0.0 and 0.0 for equal, and a lost sign would go
            // unnoticed.
            EXPECT_EQ(std::bit_cast<std::uint32_t>(got[k]),
                      std::bit_cast<std::uint32_t>(positions[3 * v + k]))
                << "vertex " << v << " coordinate " << k << ": wrote " << positions[3 * v + k]
                << ", read " << got[k];
        }
    }
}

TEST(AscWriter, KeepsTheClassicLayoutWithinTheReadersLimits) {
    // The longest numbers there are, at vertex numbers of seven digits.
    kwo_import::ImportedModel model;
    // The extreme numbers all sit in vertex 0, so the text is compared literally only up to
    // "Vertex 0:", and then from the plain vertex 1 on.
    model.meshes.push_back(triangleMesh(
        {-1.17549435e-38f, -3.40282347e38f, -1.40129846e-45f, 1, 2, 3, 4, 5, 6}, "Cube"));
    const TempFolder folder;
    const std::string text = textOf(writeModel(folder, model));
    EXPECT_EQ(text.substr(0, text.find("Vertex 0:")),
              "Ambient light color: Red=0.3 Green=0.3 Blue=0.3\n\n"
              "Named object: \"Cube\"\nTri-mesh, Vertices: 3     Faces: 1\nVertex list:\n");
    EXPECT_NE(text.find("Vertex 1:  X: 1     Y: 2     Z: 3\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Face list:\nFace 0:    A:0 B:1 C:2 AB:1 BC:1 CA:1\n"), std::string::npos)
        << text;
    EXPECT_EQ(vertexLine(0, 1, 2, 3), "Vertex 0:  X: 1     Y: 2     Z: 3\n");
    const std::string longest =
        vertexLine(9999999, -1.17549435e-38f, -3.40282347e38f, -1.40129846e-45f);
    // The size without the newline, which does not count towards the 79 characters.
    EXPECT_LE(longest.size() - 1, 79u) << longest;
    // The longest line is appended to the real text, so one loop measures every kind of line.
    std::istringstream lines(text + longest);
    for (std::string line; std::getline(lines, line);) {
        EXPECT_LE(line.size(), 79u) << line;
    }
}

// Two meshes of many lines, over several of the writer's chunks, with index
// texts of one to six digits.
kwo_import::ImportedModel manyLines() {
    kwo_import::ImportedModel model;
    // Indexes run up to 119999 in the first mesh and start again at 0 in the second.
    for (const int vertices : {120000, 700}) {
        kwo_import::ImportedMesh mesh;
        for (int v = 0; v < vertices; ++v) {
            // Sevenths give number texts of many lengths, so lines do not fall into a regular
            // pattern against the chunk borders.
            mesh.positions.insert(mesh.positions.end(), {static_cast<float>(v) / 7.0f,
                                                         static_cast<float>(v % 13), -1.5f});
        }
        for (std::uint32_t v = 0; v + 2 < static_cast<std::uint32_t>(vertices); ++v) {
            // A strip with one face fewer than vertices less one, 119998 and 698 here. The corners
            // are out of ascending order, so a writer that sorted or swapped them would be
            // noticed.
            mesh.corners.insert(mesh.corners.end(), {v, v + 2, v + 1});
        }
        model.meshes.push_back(std::move(mesh));
    }
    return model;
}

TEST(AscWriter, EveryLineFollowsOnAcrossChunksAndReportsTheFaces) {
    const kwo_import::ImportedModel model = manyLines();
    std::string expected = "Ambient light color: Red=0.3 Green=0.3 Blue=0.3\n";
    for (std::size_t m = 0; m < model.meshes.size(); ++m) {
        const kwo_import::ImportedMesh& mesh = model.meshes[m];
        // Meshes without a name are numbered from 1 by their place in the model, and an empty line
        // comes before each.
        expected += "\nNamed object: \"Object_" + std::to_string(m + 1) +
                    "\"\nTri-mesh, Vertices: " + std::to_string(mesh.vertexCount()) +
                    "     Faces: " + std::to_string(mesh.faceCount()) + "\nVertex list:\n";
        for (std::size_t v = 0; v < mesh.vertexCount(); ++v) {
            const float* p = mesh.positions.data() + 3 * v;
            expected += vertexLine(v, p[0], p[1], p[2]);
        }
        expected += "Face list:\n";
        for (std::size_t f = 0; f < mesh.faceCount(); ++f) {
            const std::uint32_t* c = mesh.corners.data() + 3 * f;
            expected += "Face " + std::to_string(f) + ":    A:" + std::to_string(c[0]) +
                        " B:" + std::to_string(c[1]) + " C:" + std::to_string(c[2]) +
                        " AB:1 BC:1 CA:1\n";
        }
    }
    // Guards the test itself: if manyLines shrank below 8 MiB, the text might no longer run over
    // several chunks.
    ASSERT_GT(expected.size(), std::size_t{8} << 20);
    const TempFolder folder;
    Recorder progress;
    const std::string written = textOf(writeModel(folder, model, progress));
    // Compared first because a difference in size is short enough to print.
    EXPECT_EQ(written.size(), expected.size());
    EXPECT_TRUE(written == expected); // not printed: 9 MB
    EXPECT_EQ(progress.stages, std::vector<std::string>{"writing"});
    // Progress counts the faces of the whole model, 119998 + 698 = 120696, and does not start
    // again at the second mesh.
    EXPECT_EQ(progress.total, model.faceCount());
    ASSERT_GT(progress.reports.size(), 2u);
    EXPECT_TRUE(std::is_sorted(progress.reports.begin(), progress.reports.end()));
    // A first report below the total shows that the writer reports on the way and not just at the
    // end.
    EXPECT_LT(progress.reports.front(), progress.total);
    EXPECT_EQ(progress.reports.back(), progress.total);
    const ReadModel read = readBack(folder / "model.asc");
    ASSERT_EQ(read.failure, "");
    ASSERT_EQ(read.meshes.size(), 2u);
    EXPECT_EQ(read.meshes[0].vertices.size(), 120000u);
    EXPECT_EQ(read.meshes[1].vertices.size(), 700u);
}

TEST(AscWriter, StopsWhenAskedAndFailsOnAFullDisk) {
    const kwo_import::ImportedModel model = manyLines();
    const TempFolder folder;
    // Asks for the stop after the second report, well inside the model, as the chunk test shows
    // more than two reports for it.
    Recorder stopping(2);
    EXPECT_THROW(writeModel(folder, model, stopping), kwo_import::ImportStopped);
    EXPECT_EQ(stopping.reports.size(), 2u); // no further chunk after the stop
    // This device opens normally and fails each write with ENOSPC. The stream is buffered, so the
    // error may come only when the buffer is flushed; writeAsc has to notice it itself, as fclose
    // runs after the check.
    std::FILE* full = std::fopen("/dev/full", "wb");
    if (full == nullptr) {
        GTEST_SKIP() << "no /dev/full here";
    }
    NoProgress quiet;
    try {
        kwo_import::writeAsc(model, full, quiet);
        ADD_FAILURE() << "written to a full disk";
    } catch (const kwo_import::WriteFailure& failure) {
        EXPECT_STREQ(failure.what(), std::strerror(ENOSPC)); // the system's reason
    }
    std::fclose(full);
}

TEST(AscWriter, NamesFitTheReaderAndStartNoBlocks) {
    const struct {
        std::string given;
        std::string written;
    } cases[] = {
        {"Cube", "Cube"},
        {"Cube 001", "Cube_001"},
        {"say \"hi\"", "say_'hi'"},
        {"tab\there", "tab_here"},
        {"\xC3\xA9t\xC3\xA9", "__t__"},
        {"", "Object_3"},
        {std::string(100, 'n'), std::string(77, 'n')},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(kwo_import::objectName(c.given, 2), c.written) << c.given;
    }
    // Keywords inside a name would start a camera, a light or a mesh block.
    kwo_import::ImportedModel model;
    model.meshes.push_back(
        triangleMesh({0, 0, 0, 1, 0, 0, 0, 1, 0}, "a Camera Direct Tri-mesh, b"));
    // A name far beyond the limit of 77, to show that the reader takes the cut line and still
    // finds the second mesh.
    model.meshes.push_back(triangleMesh({0, 0, 0, 1, 0, 0, 0, 0, 1}, std::string(200, 'x')));
    const TempFolder folder;
    const ReadModel read = readBack(writeModel(folder, model));
    ASSERT_EQ(read.failure, "");
    EXPECT_EQ(read.meshes.size(), 2u);
    // One camera and one light are what the file gives without the name; keywords taken for blocks
    // would change these counts.
    EXPECT_EQ(read.cameras, 1);
    EXPECT_EQ(read.lights, 1);
    EXPECT_EQ(read.eye.z, 1024.0); // the default camera, not one from the name
}

} // namespace
} // namespace import_test
