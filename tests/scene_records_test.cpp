// Scene records and the ownership list: what the append operations build,
// the arrays' order, and teardown.
#include "scene/camera.hpp"
#include "scene/mesh.hpp"
#include "scene/scene.hpp"
#include "scene/scene_point.hpp"
#include "tests/support/expect_vec.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {
// Follows the list from its head, so the kinds come in list order, which need not be the order of
// appending. The callers therefore count kinds instead of comparing positions.
std::vector<RecordKind> ownedKinds(const Scene& scene) {
    std::vector<RecordKind> kinds;
    for (const OwnedRecord* e = scene.owned; e != nullptr; e = e->next) {
        kinds.push_back(e->kind);
    }
    return kinds;
}

// Compares addresses, not contents: two equal points are still different records.
bool owns(const Scene& scene, const void* record) {
    for (const OwnedRecord* e = scene.owned; e != nullptr; e = e->next) {
        if (e->record == record) {
            return true;
        }
    }
    return false;
}

} // namespace

// The colour is 0x00RRGGBB, so only the green byte is set. The requested mode starts at 2, while a
// mesh appended directly starts in mode 5, as a later test checks.
TEST(SceneRecords, NewSceneIsEmptyAndGreen) {
    Scene scene;
    EXPECT_EQ(scene.meshCount, 0);
    EXPECT_EQ(scene.lightCount, 0);
    EXPECT_EQ(scene.cameraCount, 0);
    EXPECT_EQ(scene.owned, nullptr);
    EXPECT_EQ(scene.activeCamera, nullptr);
    EXPECT_EQ(scene.color.load(), 0x00FF00);
    EXPECT_EQ(scene.requestedMode, 2);
}

TEST(SceneRecords, AppendedRecordsAreOwnedAndIndexed) {
    Scene scene;
    ScenePoint& light = scene.appendLight(1, 2, 3);
    Mesh& mesh = scene.appendMesh();
    Camera& camera = scene.appendCamera(0, 0, 1024, 0, 0, 0);
    ASSERT_EQ(scene.lightCount, 1);
    ASSERT_EQ(scene.meshCount, 1);
    ASSERT_EQ(scene.cameraCount, 1);
    EXPECT_EQ(scene.lights[0], &light);
    EXPECT_EQ(scene.meshes[0], &mesh);
    EXPECT_EQ(scene.cameras[0], &camera);
    expectVec(light.world, 1, 2, 3);
    expectVec(camera.position->world, 0, 0, 1024);
    expectVec(camera.target->world, 0, 0, 0);
    // A mesh brings its centroid along and a camera its position and target. Each of these is a
    // list entry of its own, not something freed through its parent.
    for (const void* record :
         {static_cast<const void*>(&light), static_cast<const void*>(&mesh),
          static_cast<const void*>(mesh.centroid), static_cast<const void*>(&camera),
          static_cast<const void*>(camera.position), static_cast<const void*>(camera.target)}) {
        EXPECT_TRUE(owns(scene, record));
    }
    const auto kinds = ownedKinds(scene);
    // Four points from three append calls: the light, the mesh's centroid, and the camera's
    // position and target.
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), RecordKind::Point), 4);
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), RecordKind::Mesh), 1);
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), RecordKind::Camera), 1);
}

// Each light and mesh carries its own index as its x, so a slot that was lost, swapped or
// overwritten while the arrays grew shows up as a wrong number. Small whole numbers are exact as
// floats, which is why plain equality is enough.
TEST(SceneRecords, ArraysKeepInsertionOrder) {
    Scene scene;
    for (int i = 0; i < 50; ++i) {
        scene.appendLight(float(i), 0, 0);
        scene.appendMesh().appendVertex(float(i), 0, 0);
    }
    ASSERT_EQ(scene.lightCount, 50);
    ASSERT_EQ(scene.meshCount, 50);
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(scene.lights[i]->world.x, float(i));
        EXPECT_EQ(scene.meshes[i]->position(0).x, float(i));
    }
}

// The centroid must exist before the first vertex does, so code handed an empty mesh can still
// reach it.
TEST(SceneRecords, NewMeshIsEmptyAndSmooth) {
    Scene scene;
    const Mesh& mesh = scene.appendMesh();
    EXPECT_EQ(mesh.vertexCount, 0);
    EXPECT_EQ(mesh.faceCount, 0);
    EXPECT_EQ(mesh.shadeMode, 5);
    EXPECT_EQ(mesh.drawMode, 5);
    ASSERT_NE(mesh.centroid, nullptr);
}

// The second face lists the first one's corners backwards, so a reader that sorted or merged
// corners would fail: its a must be 2 and its c 0. The two faces have all three edges in common,
// yet every neighbour of the second stays -1, since adding a face does not search for shared
// edges.
TEST(SceneRecords, VerticesAndFacesAreNumberedInFileOrder) {
    Scene scene;
    Mesh& mesh = scene.appendMesh();
    EXPECT_EQ(mesh.appendVertex(0, 0, 0), 0);
    EXPECT_EQ(mesh.appendVertex(1, 0, 0), 1);
    EXPECT_EQ(mesh.appendVertex(0, 0, 1), 2);
    mesh.addFace(0, 1, 2);
    mesh.addFace(2, 1, 0);
    ASSERT_EQ(mesh.faceCount, 2);
    EXPECT_EQ(mesh.faces.corners[1].a, 2);
    EXPECT_EQ(mesh.faces.corners[1].c, 0);
    EXPECT_EQ(mesh.faces.mode[0], 5);
    expectVec(mesh.position(1), 1, 0, 0);
    // Each new face is its own: no edge is known to be shared until linked.
    for (int e = 0; e < 3; ++e) {
        EXPECT_EQ(mesh.faces.neighbours[1].edge[e], -1);
    }
    // These were never set, so they must read as zero and not as leftover memory.
    EXPECT_EQ(mesh.u(0), 0);
    EXPECT_EQ(mesh.v(2), 0);
}

// After teardown the mesh reference points at a freed record and must not be used. The count still
// says 1, so it can't tell whether a mesh is alive; the empty list can.
TEST(SceneRecords, TeardownFreesEveryRecordAndEmptiesTheList) {
    Scene scene;
    Mesh& mesh = scene.appendMesh();
    mesh.appendVertex(0, 0, 0);
    scene.appendLight(0, 0, 1);
    scene.place<ScenePoint>(4, 5, 6); // in no array, owned all the same
    scene.teardown();
    EXPECT_EQ(scene.owned, nullptr);
    EXPECT_EQ(scene.meshCount, 1); // counts are left as they are
    // Leak checking (the sanitizer build) shows that the records went.
    scene.teardown(); // a second teardown finds nothing left to free
}

// The 28 bytes are seven 4-byte values: three coordinates, one depth, two for the screen position
// and one intensity. A thousand vertices need at least 28000 bytes beyond the empty scene's
// figure. It is a lower bound because growing arrays may reserve more than they hold.
TEST(SceneRecords, ReservedBytesCoverTheColumns) {
    Scene scene;
    const std::size_t empty = scene.reservedBytes();
    Mesh& mesh = scene.appendMesh();
    for (int i = 0; i < 1000; ++i) {
        mesh.appendVertex(float(i), 0, 0);
    }
    // Three coordinates, depth, screen position, intensity: 28 bytes.
    EXPECT_GE(scene.reservedBytes() - empty, 1000u * 28);
}
