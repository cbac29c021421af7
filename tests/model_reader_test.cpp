// The model-file reader: keyword seeking, value positions, the coordinate
// exchange, shade-mode resolution and every failure message.
#include "scene/camera.hpp"
#include "scene/mesh.hpp"
#include "scene/scene.hpp"
#include "scene/scene_point.hpp"
#include "support/model_text.hpp"
#include "tests/support/expect_vec.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {
// The text ends without a line break so that a test can append its own ending. Vertex 2 has its 1
// in the third dimension's place once read: (0, 1, 0) in the text becomes (0, 0, 1) in the mesh.
const std::string kTriangle = "Named object: \"Tri\"\n"
                              "Tri-mesh, Vertices: 3     Faces: 1\n"
                              "Vertex list:\n"
                              "Vertex 0:  X: 0     Y: 0     Z: 0\n"
                              "Vertex 1:  X: 1     Y: 0     Z: 0\n"
                              "Vertex 2:  X: 0     Y: 1     Z: 0\n"
                              "Face list:\n"
                              "Face 0:    A:0 B:1 C:2 AB:1 BC:1 CA:1";

// What the reader prints for one mesh with three vertices and one face, one line for each count.
// Any test whose text declares these counts can compare against it.
const char* const kCountLines31 = "Object has 3 vertices\nObject has 1 faces\n";

// GoogleTest builds a new fixture for each test, so `scene` starts empty every time. Tests that
// read several texts declare a Scene for each one instead, which keeps the record counts and the
// defaults of one reading out of the next.
class ModelReader : public ::testing::Test {
  protected:
    // Reads into the fixture's scene, so that `mesh()` and the scene's counts show the result
    // afterwards.
    ReadOutcome read(const std::string& text, ShadeMode mode = shade::wireFrame) {
        return readModelText(scene, text, mode);
    }
    // Nothing is checked here: the mesh must exist, so callers first assert that the reading did
    // not fail.
    Mesh& mesh(int i) { return *scene.meshes[i]; }
    Scene scene;
};
} // namespace

TEST_F(ModelReader, SingleTriangleWithDefaults) {
    // The last token may be closed by the end of the text, by a line feed or by a carriage return
    // and line feed; the result must be the same for all three.
    for (const std::string ending : {"", "\n", "\r\n"}) {
        SCOPED_TRACE("file ending '" + ending + "'");
        Scene fresh;
        const ReadOutcome r = readModelText(fresh, kTriangle + ending);
        ASSERT_EQ(r.failure, nullptr) << r.output;
        EXPECT_EQ(r.output, kCountLines31);
        // An assertion rather than an expectation, because the next line dereferences the first
        // mesh pointer.
        ASSERT_EQ(fresh.meshCount, 1);
        const Mesh& m = *fresh.meshes[0];
        ASSERT_EQ(m.vertexCount, 3);
        expectVec(m.position(0), 0, 0, 0);
        expectVec(m.position(1), 1, 0, 0);
        expectVec(m.position(2), 0, 0, 1); // (first, third, second)
        ASSERT_EQ(m.faceCount, 1);
        EXPECT_EQ(m.faces.mode[0], shade::wireFrame);
        EXPECT_EQ(m.drawMode, shade::wireFrame);
        ASSERT_EQ(fresh.lightCount, 1);
        // The text has neither light nor camera, so both counts of 1 come from defaults. The
        // default light stands at the same point as the default camera, which looks at the origin.
        expectVec(fresh.lights[0]->world, 0, 0, 1024);
        ASSERT_EQ(fresh.cameraCount, 1);
        expectVec(fresh.cameras[0]->position->world, 0, 0, 1024);
        expectVec(fresh.cameras[0]->target->world, 0, 0, 0);
        // The active camera is compared by address: it has to be the listed camera itself, not
        // another one with equal values.
        EXPECT_EQ(fresh.activeCamera, fresh.cameras[0]);
    }
}

TEST_F(ModelReader, ValuesCountByPositionNotLabel) {
    // The labels Q, R and S stand where X, Y and Z usually do, and the gap after the colon varies.
    // The values 1, 2, 3 are still taken in order and, with the last two exchanged, stored as (1,
    // 3, 2).
    const ReadOutcome r = read("Tri-mesh, Vertices: 1 Faces: 0\nVertex list:\n"
                               "Vertex 0: Q: 1 R:2    S:3\nFace list:\n");
    ASSERT_EQ(r.failure, nullptr) << r.output;
    expectVec(mesh(0).position(0), 1, 3, 2);
}

TEST_F(ModelReader, VerticesKeepLineOrderWhateverTheirNumbers) {
    // The numbers 7 and 3 are neither in order nor within the count of 2. The vertex from the
    // first line still gets index 0 and the second index 1. Each X repeats its line's number, so
    // that the checks can tell the two apart.
    const ReadOutcome r = read("Tri-mesh, Vertices: 2 Faces: 0\nVertex list:\n"
                               "Vertex 7: X: 7 Y: 0 Z: 0\nVertex 3: X: 3 Y: 0 Z: 0\nFace list:\n");
    ASSERT_EQ(r.failure, nullptr) << r.output;
    EXPECT_EQ(mesh(0).position(0).x, 7);
    EXPECT_EQ(mesh(0).position(1).x, 3);
}

TEST_F(ModelReader, LightsAndCamerasExchangeTheirLastTwoValues) {
    // Every value is different, so a missing or wrong exchange would show: 10, 20, 30 must arrive
    // as (10, 30, 20). The field of view in brackets and the bank angle are passed over on the
    // way.
    const ReadOutcome r = read("Named object: \"Light01\"\nDirect light\n"
                               "Position:  X: 10 Y: 20 Z: 30\n"
                               "Camera (FOV 45.00 degrees)\n"
                               "Position:  X: 1 Y: 2 Z: 3\n"
                               "Target:  X: 4 Y: 5 Z: 6\nBank angle: 0 degrees\n");
    ASSERT_EQ(r.failure, nullptr) << r.output;
    // Only meshes print count lines; lights and cameras are read silently.
    EXPECT_EQ(r.output, "");
    ASSERT_EQ(scene.lightCount, 1); // no default light beside the file's
    expectVec(scene.lights[0]->world, 10, 30, 20);
    ASSERT_EQ(scene.cameraCount, 1);
    expectVec(scene.cameras[0]->position->world, 1, 3, 2);
    expectVec(scene.cameras[0]->target->world, 4, 6, 5);
}

TEST_F(ModelReader, TheFirstOfTwoCamerasIsActive) {
    // The cameras have different positions, so the position check below also tells which one is
    // active. Y: -10 of the first becomes z = -10.
    const ReadOutcome r = read("Camera\nPosition: X: 0 Y: -10 Z: 0\nTarget: X: 0 Y: 0 Z: 0\n"
                               "Camera\nPosition: X: 5 Y: 5 Z: 5\nTarget: X: 0 Y: 0 Z: 0\n");
    ASSERT_EQ(r.failure, nullptr) << r.output;
    ASSERT_EQ(scene.cameraCount, 2);
    EXPECT_EQ(scene.activeCamera, scene.cameras[0]);
    expectVec(scene.activeCamera->position->world, 0, 0, -10);
    EXPECT_EQ(scene.lightCount, 1); // the default one
}

TEST_F(ModelReader, OnlyFullKeywordMatchesStartBlocks) {
    // Each line comes close to a keyword without matching it: a comma left out, a letter after the
    // comma, a longer word, a plural, and a colon stuck to the word. None may open a block, and so
    // none may fail for lack of the fields that a block needs.
    const ReadOutcome r = read("Tri-mesh Vertices: 3 Faces: 1\nTri-mesh,x\nDirectional\n"
                               "Cameras\nCamera: Position: X: 1\n");
    ASSERT_EQ(r.failure, nullptr) << r.output;
    EXPECT_EQ(scene.meshCount, 0);
    // The single light and camera are the defaults, as the light's position shows below. Meshes
    // have no default, so their count stays 0.
    EXPECT_EQ(scene.lightCount, 1);
    EXPECT_EQ(scene.cameraCount, 1);
    expectVec(scene.lights[0]->world, 0, 0, 1024);
}

TEST_F(ModelReader, EmptyOrKeywordlessFileGetsOnlyDefaults) {
    // Empty text, blank text and text with words but no block are all valid input. The third
    // contains the word "light", which does not start a light block without "Direct" before it.
    for (const char* text : {"", "   \n\n", "Ambient light color: Red=0.3 Green=0.3 Blue=0.3\n"}) {
        Scene fresh;
        const ReadOutcome r = readModelText(fresh, text);
        EXPECT_EQ(r.failure, nullptr);
        EXPECT_EQ(fresh.meshCount, 0);
        EXPECT_EQ(fresh.lightCount, 1);
        EXPECT_EQ(fresh.cameraCount, 1);
        EXPECT_EQ(fresh.activeCamera, fresh.cameras[0]);
    }
}

TEST_F(ModelReader, FieldsAfterTheThirdIndexArePassedOver) {
    // The material name contains the word Face, and the edge flags AB, BC and CA resemble index
    // labels. Taking either for the start of the next face would spoil face 1, whose indices 3, 2,
    // 1 differ from those of face 0 for that reason.
    const ReadOutcome r = read("Tri-mesh, Vertices: 4 Faces: 2\nVertex list:\n"
                               "Vertex 0: X: 0 Y: 0 Z: 0\nVertex 1: X: 1 Y: 0 Z: 0\n"
                               "Vertex 2: X: 0 Y: 1 Z: 0\nVertex 3: X: 1 Y: 1 Z: 0\n"
                               "Face list:\n"
                               "Face 0: A:0 B:1 C:2 AB:1 BC:1 CA:1\nMaterial:\"Face Cloth\"\n"
                               "Smoothing:  1\n"
                               "Face 1: A:3 B:2 C:1\n");
    ASSERT_EQ(r.failure, nullptr) << r.output;
    ASSERT_EQ(mesh(0).faceCount, 2);
    EXPECT_EQ(mesh(0).faces.corners[1].a, 3);
    EXPECT_EQ(mesh(0).faces.corners[1].b, 2);
    EXPECT_EQ(mesh(0).faces.corners[1].c, 1);
}

// Page footers, CRLF line ends, colons without a space and material lines,
// as real exporters and printer dumps leave them.
TEST_F(ModelReader, ExporterVariationsReadTheSame) {
    // The page footers fall between two vertex lines and between the list header and the first
    // face, where the reader is seeking its next keyword. The first vertex also covers a sign
    // directly after the colon and a number with an exponent: 2e1 is 20.
    const std::string crlfPaged =
        "Tri-mesh, Vertices: 3     Faces: 1\r\nVertex list:\r\n"
        "Vertex 0:  X:-1.5     Y:-0     Z:2e1\r\n"
        "\r\n                  Page 1\r\n\r\n\r\n"
        "Vertex 1:  X:1     Y:0     Z:0\r\nVertex 2:  X:0     Y:1     Z:0\r\n"
        "Face list:\r\n\r\n     Page 2\r\n\r\n"
        "Face 0:    A:0 B:1 C:2 AB:1 BC:1 CA:1\r\nMaterial:\"r6g16b255a0\"\r\nSmoothing:  1\r\n";
    const ReadOutcome r = read(crlfPaged);
    ASSERT_EQ(r.failure, nullptr) << r.output;
    EXPECT_EQ(r.output, kCountLines31);
    ASSERT_EQ(mesh(0).vertexCount, 3);
    // The text gives -1.5, -0, 2e1, and the exchange puts the -0 last. A negative zero compares
    // equal to 0.0f, so its sign needs the separate check that follows.
    expectVec(mesh(0).position(0), -1.5f, 20.0f, 0.0f);
    EXPECT_TRUE(std::signbit(mesh(0).position(0).z)); // "-0" is read as a negative zero
    expectVec(mesh(0).position(2), 0, 0, 1);
    ASSERT_EQ(mesh(0).faceCount, 1);
}

TEST_F(ModelReader, NumbersBeyondFloatRangeBecomeInfinities) {
    // 1e39 fits a double but exceeds the largest float, about 3.4e38; -1e400 exceeds a double too;
    // 1e-400 is too small for either and becomes zero. None of them is a failure, unlike a count
    // that does not fit 32 bits. The exchange puts the second value in z and the third in y.
    const ReadOutcome r = read("Direct light\nPosition: X: 1e39 Y: -1e400 Z: 1e-400\n");
    ASSERT_EQ(r.failure, nullptr) << r.output;
    EXPECT_EQ(scene.lights[0]->world.x, INFINITY);
    EXPECT_EQ(scene.lights[0]->world.z, -INFINITY);
    EXPECT_EQ(scene.lights[0]->world.y, 0.0f);
}

// The meshes are empty, so only the mode matters. As the rows show, 1, 2 and 8 hold for every
// mesh, mapped or not, while 0, -3 and 10 become 5. Mode 9 stays for a mapped mesh and becomes 5
// for a plain one.
TEST_F(ModelReader, ShadeModeResolution) {
    const std::string plain = "Tri-mesh, Vertices: 0 Faces: 0\nVertex list:\nFace list:\n";
    const std::string mapped = "Tri-mesh, Vertices: 0 Faces: 0\nMapped\nVertex list:\nFace list:\n";
    const struct Case {
        const char* name;
        ShadeMode before;
        std::string text;
        std::vector<ShadeMode> meshModes;
        // The mode the reading reports at the end. In each row it equals the first mesh's mode:
        // under 9, plain then mapped ends at 5 and gives the mapped mesh 5 as well, whereas mapped
        // then plain gives the second mesh 5 but still ends at 9.
        ShadeMode after;
    } cases[] = {
        {"mapped under 9", 9, mapped, {9}, 9},
        {"plain under 9", 9, plain, {5}, 5},
        {"requested 1", 1, mapped, {1}, 1},
        {"requested 2", 2, plain + mapped, {2, 2}, 2},
        {"requested 8", 8, plain, {8}, 8},
        {"requested 0", 0, plain + plain, {5, 5}, 5},
        {"requested -3", -3, mapped, {5}, 5},
        {"requested 10", 10, plain, {5}, 5},
        {"plain then mapped under 9", 9, plain + mapped, {5, 5}, 5},
        {"mapped then plain under 9", 9, mapped + plain, {9, 5}, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene fresh;
        const ReadOutcome r = readModelText(fresh, c.text, c.before);
        ASSERT_EQ(r.failure, nullptr) << r.output;
        // The sizes must agree before the loop, which indexes the scene's meshes by the expected
        // list.
        ASSERT_EQ(fresh.meshCount, static_cast<std::int32_t>(c.meshModes.size()));
        for (std::size_t i = 0; i < c.meshModes.size(); ++i) {
            EXPECT_EQ(fresh.meshes[i]->shadeMode, c.meshModes[i]);
            EXPECT_EQ(fresh.meshes[i]->drawMode, c.meshModes[i]);
        }
        EXPECT_EQ(r.mode, c.after);
    }
}

TEST_F(ModelReader, MappedVerticesCarryTextureCoordinatesOnlyUnderMode9) {
    // Texture values become fractions of 65536 without sign or whole part: 0.5 gives 32768, 1.25
    // keeps 0.25 and gives 16384, -0.75 gives 49152, and 2.0 leaves 0.
    const std::string text = "Tri-mesh, Vertices: 2 Faces: 0\nMapped\nVertex list:\n"
                             "Vertex 0: X: 1 Y: 2 Z: 3 U: 0.5 V: 1.25\n"
                             "Vertex 1: X: 4 Y: 5 Z: 6 U: -0.75 V: 2.0\nFace list:\n";
    const ReadOutcome mapped = read(text, shade::mapped);
    ASSERT_EQ(mapped.failure, nullptr) << mapped.output;
    EXPECT_EQ(mesh(0).shadeMode, shade::mapped);
    EXPECT_EQ(mesh(0).u(0), 32768);
    EXPECT_EQ(mesh(0).v(0), 16384);
    EXPECT_EQ(mesh(0).u(1), 49152);
    EXPECT_EQ(mesh(0).v(1), 0);
    expectVec(mesh(0).position(1), 4, 6, 5);

    // The same text under another mode: U and V are passed over and stay 0, and the second vertex
    // must still be found and read correctly after them.
    Scene wire;
    const ReadOutcome plain = readModelText(wire, text, shade::wireFrame);
    ASSERT_EQ(plain.failure, nullptr) << plain.output;
    EXPECT_EQ(wire.meshes[0]->shadeMode, shade::wireFrame);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(wire.meshes[0]->u(i), 0);
        EXPECT_EQ(wire.meshes[0]->v(i), 0);
    }
    expectVec(wire.meshes[0]->position(1), 4, 6, 5);
}

TEST(SetUV, MapsToSixteenBitFractions) {
    Scene scene;
    Mesh& mesh = scene.appendMesh();
    // `setUV` is called on index 0 below, so that vertex has to exist first.
    mesh.appendVertex(0, 0, 0);
    // Exactly 1.0 maps to 65536, the full range, while 2.0 falls to 0. The sign is dropped rather
    // than wrapped: -0.75 gives 0.75 * 65536 = 49152, not 16384. NaN and infinity have no fraction
    // and give 0.
    const struct {
        float in;
        std::int32_t out;
    } cases[] = {{0.5f, 32768}, {1.0f, 65536}, {1.25f, 16384}, {-0.75f, 49152},
                 {2.0f, 0},     {0.0f, 0},     {NAN, 0},       {INFINITY, 0}};
    for (const auto& c : cases) {
        mesh.setUV(0, c.in, c.in);
        EXPECT_EQ(mesh.u(0), c.out) << c.in;
        EXPECT_EQ(mesh.v(0), c.out) << c.in;
    }
}

namespace {
struct FailureCase {
    const char* name;
    std::string text;
    const char* message;
    const char* printedBefore; // count lines printed ahead of the message
};

// A complete vertex list with nothing after it, so a case can append the face part it wants to
// break. Used alone it fails for lack of a face list. It must be defined before `kFailures`, which
// copies it while being initialised: objects in one source file are initialised in the order of
// their definitions.
const std::string kHeader3x1 = "Tri-mesh, Vertices: 3 Faces: 1\nVertex list:\n"
                               "Vertex 0: X: 0 Y: 0 Z: 0\nVertex 1: X: 1 Y: 0 Z: 0\n"
                               "Vertex 2: X: 0 Y: 1 Z: 0\n";

// Each count line is printed as soon as its number is read, so `printedBefore` shows how far the
// reading came: without "Faces" the vertex line is already out, and with "Vertices: many" nothing
// is. For three vertices the valid indices are 0 to 2, so 3 and -1 fall just outside. The length
// limit holds for words outside any block and for labels inside one.
const FailureCase kFailures[] = {
    {"no vertex count", "Tri-mesh,\n", "String \"Vertices\" not found in file.Exitting...\n", ""},
    {"no face count", "Tri-mesh, Vertices: 3\n", "String \"Faces\" not found in file.Exitting...\n",
     "Object has 3 vertices\n"},
    {"no vertex header", "Tri-mesh, Vertices: 0 Faces: 0\n",
     "String \"Vertex\" not found in file.Exitting...\n",
     "Object has 0 vertices\nObject has 0 faces\n"},
    {"no list after Vertex", "Tri-mesh, Vertices: 0 Faces: 0\nVertex list\n",
     "String \"list\" not found in file.Exitting...\n",
     "Object has 0 vertices\nObject has 0 faces\n"},
    {"vertex line missing",
     "Tri-mesh, Vertices: 2 Faces: 0\nVertex list:\nVertex 0: X: 0 Y: 0 Z: 0\n",
     "String \"Vertex\" not found in file.Exitting...\n",
     "Object has 2 vertices\nObject has 0 faces\n"},
    {"no face-list header", kHeader3x1, "String \"Face\" not found in file.Exitting...\n",
     kCountLines31},
    {"no list after Face", kHeader3x1 + "Face\n", "String \"list\" not found in file.Exitting...\n",
     kCountLines31},
    {"zero faces still need the header", "Tri-mesh, Vertices: 0 Faces: 0\nVertex list:\n",
     "String \"Face\" not found in file.Exitting...\n",
     "Object has 0 vertices\nObject has 0 faces\n"},
    {"header counts more faces than present",
     "Tri-mesh, Vertices: 3 Faces: 2\nVertex list:\nVertex 0: X: 0 Y: 0 Z: 0\n"
     "Vertex 1: X: 1 Y: 0 Z: 0\nVertex 2: X: 0 Y: 1 Z: 0\nFace list:\nFace 0: A:0 B:1 C:2\n",
     "String \"Face\" not found in file.Exitting...\n",
     "Object has 3 vertices\nObject has 2 faces\n"},
    {"light without position", "Direct light\nColor: 1\n",
     "String \"Position\" not found in file.Exitting...\n", ""},
    {"camera without position", "Camera\n", "String \"Position\" not found in file.Exitting...\n",
     ""},
    {"camera without target", "Camera\nPosition: X: 0 Y: 0 Z: 0\nBank: 0\n",
     "String \"Target\" not found in file.Exitting...\n", ""},
    {"face line ends before A", kHeader3x1 + "Face list:\nFace 0: ",
     "String \"A\" not found in file.Exitting...\n", kCountLines31},
    {"face line ends before B", kHeader3x1 + "Face list:\nFace 0: A:0",
     "String \"B\" not found in file.Exitting...\n", kCountLines31},
    {"face line ends before C", kHeader3x1 + "Face list:\nFace 0: A:0 B:1\n",
     "String \"C\" not found in file.Exitting...\n", kCountLines31},
    {"index past the vertices", kHeader3x1 + "Face list:\nFace 0: A:0 B:1 C:3\n",
     "Face index out of range in file.Exitting...\n", kCountLines31},
    {"negative index", kHeader3x1 + "Face list:\nFace 0: A:-1 B:1 C:2\n",
     "Face index out of range in file.Exitting...\n", kCountLines31},
    {"index without digits", kHeader3x1 + "Face list:\nFace 0: A:x B:1 C:2\n",
     "Number not found in file.Exitting...\n", kCountLines31},
    {"count without digits", "Tri-mesh, Vertices: many Faces: 1\n",
     "Number not found in file.Exitting...\n", ""},
    {"count beyond int32", "Tri-mesh, Vertices: 99999999999 Faces: 1\n",
     "Number out of range in file.Exitting...\n", ""},
    {"coordinate without digits",
     "Tri-mesh, Vertices: 1 Faces: 0\nVertex list:\nVertex 0: X: - Y: 0 Z: 0\n",
     "Number not found in file.Exitting...\n", "Object has 1 vertices\nObject has 0 faces\n"},
    {"coordinate cut by the end",
     "Direct light\nPosition: X: 1 Y: 2 Z:", "Number not found in file.Exitting...\n", ""},
    {"token over 79 characters", std::string(80, 'x') + "\n",
     "Token longer than 79 characters in file.Exitting...\n", ""},
    {"label over 79 characters", "Direct light\nPosition: " + std::string(80, 'X') + ": 1\n",
     "Token longer than 79 characters in file.Exitting...\n", ""},
};
} // namespace

TEST(ModelReaderFailures, PrintTheirMessageAndReportIt) {
    for (const FailureCase& c : kFailures) {
        SCOPED_TRACE(c.name);
        Scene scene;
        const ReadOutcome r = readModelText(scene, c.text);
        // A null pointer means success, so the test stops here before comparing the text it points
        // to.
        ASSERT_NE(r.failure, nullptr);
        EXPECT_STREQ(r.failure, c.message);
        // The message reaches the caller twice: through `failure`, and as the end of the output
        // after the count lines.
        EXPECT_EQ(r.output, std::string(c.printedBefore) + c.message);
    }
}

TEST(ModelReaderFailures, RecordsReadBeforeTheFailureStay) {
    Scene scene;
    // The light is complete and the mesh breaks off where its face list should begin. Both stay in
    // the scene with the three vertices already read, so a caller must look at `failure` and not
    // at the counts to know whether the reading succeeded.
    const ReadOutcome r =
        readModelText(scene, "Direct light\nPosition: X: 1 Y: 2 Z: 3\n" + kHeader3x1);
    ASSERT_NE(r.failure, nullptr);
    EXPECT_EQ(scene.lightCount, 1);
    EXPECT_EQ(scene.meshCount, 1);
    EXPECT_EQ(scene.meshes[0]->vertexCount, 3);
    EXPECT_EQ(scene.cameraCount, 0); // no defaults after a failure
}

TEST(ModelReaderLimits, ATokenOf79CharactersFits) {
    Scene scene;
    // This is the longest token allowed; one more character is a failure case above. The keyword
    // follows on the same line and the text ends right after the last digit, so neither needs a
    // line break.
    const ReadOutcome r = readModelText(scene, std::string(79, 'x') + " Direct light\n"
                                                                      "Position: X: 1 Y: 2 Z: 3");
    EXPECT_EQ(r.failure, nullptr) << r.output;
    EXPECT_EQ(scene.lightCount, 1);
}

// The files in ../shared/models come from other people's exporters; they are
// not part of the project, so the test skips where they are absent, unless
// ORX_REQUIRE_SHARED is set (the test command sets it).
TEST(ModelReaderRealFiles, ReadWithoutFailure) {
    // The count lines come in pairs, one pair for each mesh in reading order, so the first entry
    // expects three meshes.
    const struct {
        const char* file;
        const char* countLines;
        int lights;
    } cases[] = {
        {"mtuomi__SecondReality__TESTI.ASC",
         "Object has 7 vertices\nObject has 7 faces\nObject has 3 vertices\nObject has 1 faces\n"
         "Object has 3 vertices\nObject has 1 faces\n",
         1},
        {"BlazingRenderer__BRender__fork.asc", "Object has 48 vertices\nObject has 72 faces\n", 3},
        {"rousse101__tricks-of-the-3d-game-programming-gurus__cube01.asc",
         "Object has 8 vertices\nObject has 12 faces\n", 1},
    };
    // The directory is a macro that the build has to define.
    const std::filesystem::path dir = ORX_SHARED_MODELS_DIR;
    if (!std::filesystem::exists(dir)) {
        // `getenv` returns null only when the variable is unset, so even an empty value makes the
        // absent directory a failure instead of a skip.
        ASSERT_EQ(std::getenv("ORX_REQUIRE_SHARED"), nullptr) << dir << " is missing";
        GTEST_SKIP() << "no shared model files here";
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // Binary mode hands the reader the file's own bytes, carriage returns included, on every
        // platform.
        std::ifstream in(dir / c.file, std::ios::binary);
        // Once the directory exists, a single absent file is a failure and not a reason to skip.
        ASSERT_TRUE(in) << "missing " << c.file;
        std::stringstream text;
        text << in.rdbuf();
        Scene scene;
        const ReadOutcome r = readModelText(scene, text.str());
        EXPECT_EQ(r.failure, nullptr) << r.output;
        EXPECT_EQ(r.output, c.countLines);
        EXPECT_EQ(scene.lightCount, c.lights);
        for (int m = 0; m < scene.meshCount; ++m) {
            // No mode is passed above, so each mesh must come out with the default, wire frame.
            EXPECT_EQ(scene.meshes[m]->shadeMode, shade::wireFrame);
        }
    }
}
