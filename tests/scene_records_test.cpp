// Scene records and the ownership list: construction order, array growth,
// unregistering and teardown.
#include "raster/viewport.hpp"
#include "scene/camera.hpp"
#include "scene/face.hpp"
#include "scene/mesh.hpp"
#include "scene/scene.hpp"
#include "scene/scene_point.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {
std::vector<RecordKind> ownedKinds(const Scene& scene) {
    std::vector<RecordKind> kinds;
    for (const OwnedRecord* e = scene.owned; e != nullptr; e = e->next) {
        kinds.push_back(e->kind);
    }
    return kinds;
}

std::vector<const void*> ownedRecords(const Scene& scene) {
    std::vector<const void*> records;
    for (const OwnedRecord* e = scene.owned; e != nullptr; e = e->next) {
        records.push_back(e->record);
    }
    return records;
}

void expectVec(const Vec3& v, float x, float y, float z) {
    EXPECT_FLOAT_EQ(v.x, x);
    EXPECT_FLOAT_EQ(v.y, y);
    EXPECT_FLOAT_EQ(v.z, z);
}

// One mesh of three vertices and one face: 8 records in all.
Mesh& appendTriangleMesh(Scene& scene) {
    scene.appendMesh();
    Mesh& mesh = *scene.meshes[scene.meshCount - 1];
    mesh.appendVertex(0, 0, 0);
    mesh.appendVertex(1, 0, 0);
    mesh.appendVertex(0, 0, 1);
    mesh.addFace(0, 1, 2, 1);
    return mesh;
}

constexpr RecordKind kMesh = RecordKind::Mesh;
constexpr RecordKind kPoint = RecordKind::Point;
constexpr RecordKind kFace = RecordKind::Face;
constexpr RecordKind kCamera = RecordKind::Camera;
} // namespace

TEST(SceneRecords, NewSceneHoldsConstructionValues) {
    Scene scene;
    EXPECT_EQ(scene.meshCount, 0);
    EXPECT_EQ(scene.lightCount, 0);
    EXPECT_EQ(scene.cameraCount, 0);
    EXPECT_NE(scene.meshes, nullptr);
    EXPECT_NE(scene.lights, nullptr);
    EXPECT_NE(scene.cameras, nullptr);
    EXPECT_EQ(scene.owned, nullptr);
    EXPECT_EQ(scene.color.load(), 0x00FF00);
    EXPECT_EQ(scene.maxX, 320);
    EXPECT_EQ(scene.maxY, 200);
    EXPECT_EQ(scene.requestedMode, 2);
    EXPECT_EQ(scene.lastWidth, 0);
    EXPECT_EQ(scene.lastHeight, 0);
    EXPECT_EQ(scene.leftX, nullptr);
    EXPECT_EQ(scene.rightI, nullptr);
    EXPECT_EQ(scene.work, nullptr);
    EXPECT_EQ(scene.rowOffset.size(), 4096u);
}

TEST(SceneRecords, AppendLightMakesOnePointRecord) {
    Scene scene;
    scene.appendLight(1, 2, 3);
    ASSERT_EQ(scene.lightCount, 1);
    EXPECT_EQ(ownedKinds(scene), (std::vector{kPoint}));
    const ScenePoint& light = *scene.lights[0];
    EXPECT_EQ(scene.owned->record, &light);
    EXPECT_EQ(light.scene, &scene);
    expectVec(light.world, 1, 2, 3);
    expectVec(light.local, 1, 2, 3);
    expectVec(light.center, 0, 0, 0);
    expectVec(light.normalSum, 0, 0, 0);
    EXPECT_EQ(light.faceCount, 0);
    EXPECT_EQ(light.normalPoint, nullptr);
}

TEST(SceneRecords, ArraysKeepInsertionOrder) {
    Scene scene;
    for (int i = 0; i < 50; ++i) {
        scene.appendLight(float(i), 0, 0);
    }
    ASSERT_EQ(scene.lightCount, 50);
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(scene.lights[i]->world.x, float(i));
    }
}

TEST(SceneRecords, RecordsRegisterBeforeTheirOwnPoints) {
    Scene scene;
    scene.appendMesh();
    // Newest first: centroid, position, then the mesh itself.
    EXPECT_EQ(ownedKinds(scene), (std::vector{kPoint, kPoint, kMesh}));
    const Mesh& mesh = *scene.meshes[0];
    EXPECT_EQ(ownedRecords(scene), (std::vector<const void*>{mesh.centroid, mesh.position, &mesh}));
    expectVec(mesh.position->world, 0, 0, 0);
    EXPECT_EQ(mesh.vertexCount, 0);
    EXPECT_EQ(mesh.normalCount, 0);
    EXPECT_EQ(mesh.faceCount, 0);
    EXPECT_EQ(mesh.shadeMode, 5);
    EXPECT_EQ(mesh.drawMode, 5);
    EXPECT_NE(mesh.rotation, nullptr);
    EXPECT_NE(mesh.vertices, nullptr);
}

TEST(SceneRecords, CameraRegistersThenItsPositionAndTarget) {
    Scene scene;
    setViewport(scene, 320, 200);
    const std::size_t before = ownedKinds(scene).size();
    scene.appendCamera(0, 0, 1024, 0, 0, 0);
    const auto kinds = ownedKinds(scene);
    ASSERT_EQ(kinds.size(), before + 3);
    EXPECT_EQ(std::vector(kinds.begin(), kinds.begin() + 3),
              (std::vector{kPoint, kPoint, kCamera}));
    const Camera& camera = *scene.cameras[0];
    EXPECT_EQ(ownedRecords(scene)[0], camera.target);
    EXPECT_EQ(ownedRecords(scene)[1], camera.position);
    expectVec(camera.position->world, 0, 0, 1024);
    expectVec(camera.target->world, 0, 0, 0);
}

TEST(SceneRecords, AddFaceRegistersFaceThenNormal) {
    Scene scene;
    Mesh& mesh = appendTriangleMesh(scene);
    ASSERT_EQ(mesh.faceCount, 1);
    ASSERT_EQ(mesh.normalCount, 1);
    const Face& face = *mesh.faces[0];
    EXPECT_EQ(ownedRecords(scene)[0], face.normal);
    EXPECT_EQ(ownedRecords(scene)[1], &face);
    EXPECT_EQ(ownedKinds(scene)[1], kFace);
    EXPECT_EQ(mesh.normals[0], face.normal);
    EXPECT_EQ(face.a, mesh.vertices[0]);
    EXPECT_EQ(face.b, mesh.vertices[1]);
    EXPECT_EQ(face.c, mesh.vertices[2]);
    EXPECT_EQ(face.flag, 1);
    EXPECT_EQ(face.shadeMode, 5);
    EXPECT_EQ(face.scene, &scene);
    expectVec(face.normal->center, 0, 0, 0);
}

TEST(SceneRecords, PointsAttachToTheMeshPosition) {
    Scene scene;
    Mesh* mesh = new Mesh(10, 20, 30, &scene);
    ScenePoint* vertex = mesh->appendVertex(1, 2, 3);
    expectVec(vertex->center, 10, 20, 30);
    expectVec(vertex->local, 1, 2, 3);
    expectVec(vertex->world, 11, 22, 33);
    mesh->appendNormal(0, 1, 0);
    expectVec(mesh->normals[0]->world, 10, 21, 30);
}

TEST(SceneRecords, SetCoordsKeepsProjectionAndLightingFields) {
    Scene scene;
    ScenePoint point(&scene);
    point.view = {4, 5, 6};
    point.screenX = 7;
    point.screenY = 8;
    point.u = 9;
    point.v = 10;
    point.intensity = 11;
    ScenePoint other(&scene);
    point.normalPoint = &other;
    point.normalSum = {1, 1, 1};
    point.faceCount = 3;
    point.center = {5, 5, 5};
    point.setCoords(1, 2, 3);
    expectVec(point.world, 1, 2, 3);
    expectVec(point.local, 1, 2, 3);
    expectVec(point.center, 0, 0, 0);
    expectVec(point.normalSum, 0, 0, 0);
    EXPECT_EQ(point.faceCount, 0);
    expectVec(point.view, 4, 5, 6);
    EXPECT_EQ(point.screenX, 7);
    EXPECT_EQ(point.screenY, 8);
    EXPECT_EQ(point.u, 9);
    EXPECT_EQ(point.v, 10);
    EXPECT_EQ(point.intensity, 11);
    EXPECT_EQ(point.normalPoint, &other);
    scene.unregisterRecord(&point);
    scene.unregisterRecord(&other);
}

TEST(SceneRecords, UnregisterRemovesOnlyTheMatchingEntry) {
    struct Case {
        const char* name;
        int index; // which of the three points to unregister; -1 for a stranger
    };
    const Case cases[] = {{"head", 2}, {"middle", 1}, {"last", 0}, {"not listed", -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene scene;
        ScenePoint* points[3];
        for (auto& p : points) {
            p = new ScenePoint(&scene);
        }
        int stranger = 0;
        const void* target = c.index < 0 ? static_cast<const void*>(&stranger) : points[c.index];
        scene.unregisterRecord(target);
        std::vector<const void*> expected;
        for (int i = 2; i >= 0; --i) {
            if (i != c.index) {
                expected.push_back(points[i]);
            }
        }
        EXPECT_EQ(ownedRecords(scene), expected);
        if (c.index >= 0) {
            delete points[c.index]; // the record itself is the caller's to free
        }
    }
    Scene empty;
    empty.unregisterRecord(&empty);
    EXPECT_EQ(empty.owned, nullptr);
}

TEST(SceneRecords, TeardownFreesEveryRecordAndEmptiesTheList) {
    Scene scene;
    appendTriangleMesh(scene);
    const auto kinds = ownedKinds(scene);
    EXPECT_EQ(kinds.size(), 8u);
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), kMesh), 1);
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), kPoint), 6);
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), kFace), 1);
    std::int32_t* spans = static_cast<std::int32_t*>(std::malloc(16));
    scene.leftX = spans;
    scene.teardown();
    EXPECT_EQ(scene.owned, nullptr);
    EXPECT_EQ(scene.leftX, spans); // the span arrays are the owner's to free
    EXPECT_EQ(scene.meshCount, 1); // counts are left as they are
    // Leak checking (the sanitizer build) shows that the records went.
    scene.teardown(); // a second teardown finds nothing left to free
}
