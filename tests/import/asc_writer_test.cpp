// The model file the import writes, read back with the effect's reader.
#include "import/asc_writer.hpp"
#include "read_back.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <sstream>

namespace import_test {
namespace {

class NoProgress : public kwo_import::ImportProgress {};

// "wb": a file the writer cannot map, so it writes part by part; "w+b": one it maps.
fs::path writeModel(const TempFolder& folder, const kwo_import::ImportedModel& model,
                    const char* mode = "wb", const char* name = "model.asc") {
    const fs::path file = folder / name;
    std::FILE* out = std::fopen(file.string().c_str(), mode);
    NoProgress quiet;
    kwo_import::writeAsc(model, out, quiet);
    std::fclose(out);
    return file;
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
    for (std::uint32_t v = 0; v + 2 < mesh.vertexCount(); v += 3) {
        mesh.corners.insert(mesh.corners.end(), {v, v + 1, v + 2});
    }
    return mesh;
}

TEST(AscWriter, NumbersReadBackAsTheSameFloats) {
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
    EXPECT_EQ(kwo_import::vertexLine(0, 1, 2, 3), "Vertex 0:  X: 1     Y: 2     Z: 3\n");
    const std::string longest =
        kwo_import::vertexLine(9999999, -1.17549435e-38f, -3.40282347e38f, -1.40129846e-45f);
    EXPECT_LE(longest.size() - 1, 79u) << longest;
    std::istringstream lines(text + longest);
    for (std::string line; std::getline(lines, line);) {
        EXPECT_LE(line.size(), 79u) << line;
    }
}

TEST(AscWriter, MappedOrWrittenPartByPartTheFileIsTheSame) {
    // Runs of lines on many threads, across index lengths of one to five
    // digits, in two meshes: each run lands where the ones before end.
    kwo_import::ImportedModel model;
    for (const int vertices : {12000, 700}) {
        kwo_import::ImportedMesh mesh;
        for (int v = 0; v < vertices; ++v) {
            mesh.positions.insert(mesh.positions.end(), {static_cast<float>(v) / 7.0f,
                                                         static_cast<float>(v % 13), -1.5f});
        }
        for (std::uint32_t v = 0; v + 2 < static_cast<std::uint32_t>(vertices); ++v) {
            mesh.corners.insert(mesh.corners.end(), {v, v + 1, v + 2});
        }
        model.meshes.push_back(std::move(mesh));
    }
    const TempFolder folder;
    const std::string written = textOf(writeModel(folder, model, "wb", "written.asc"));
    const std::string mapped = textOf(writeModel(folder, model, "w+b", "mapped.asc"));
    EXPECT_EQ(mapped.size(), written.size());
    EXPECT_TRUE(mapped == written);
    EXPECT_NE(written.find("Face 9999:    A:9999 B:10000 C:10001 AB:1 BC:1 CA:1\nFace 10000:"),
              std::string::npos);
    const ReadModel read = readBack(folder / "mapped.asc");
    ASSERT_EQ(read.failure, "");
    ASSERT_EQ(read.meshes.size(), 2u);
    EXPECT_EQ(read.meshes[0].vertices.size(), 12000u);
    EXPECT_EQ(read.meshes[1].vertices.size(), 700u);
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
    model.meshes.push_back(triangleMesh({0, 0, 0, 1, 0, 0, 0, 0, 1}, std::string(200, 'x')));
    const TempFolder folder;
    const ReadModel read = readBack(writeModel(folder, model));
    ASSERT_EQ(read.failure, "");
    EXPECT_EQ(read.meshes.size(), 2u);
    EXPECT_EQ(read.cameras, 1);
    EXPECT_EQ(read.lights, 1);
    EXPECT_EQ(read.eye.z, 1024.0); // the default camera, not one from the name
}

} // namespace
} // namespace import_test
