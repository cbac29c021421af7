#include "scene/scene.hpp"

#include "scene/camera.hpp"
#include "scene/face.hpp"
#include "scene/mesh.hpp"
#include "scene/record_array.hpp"
#include "scene/scene_point.hpp"

#include <cstdlib>

Scene::Scene() {
    meshes = newRecordArray<Mesh>();
    lights = newRecordArray<ScenePoint>();
    cameras = newRecordArray<Camera>();
}

Scene::~Scene() {
    releaseSpanBuffers();
    teardown();
}

void Scene::releaseSpanBuffers() {
    for (std::int32_t** span : {&leftX, &rightX, &leftI, &rightI}) {
        std::free(*span);
        *span = nullptr;
    }
}

void Scene::appendMesh() {
    appendRecord(meshes, meshCount, new Mesh(0.0f, 0.0f, 0.0f, this));
}

void Scene::appendLight(float x, float y, float z) {
    appendRecord(lights, lightCount, new ScenePoint(x, y, z, this));
}

void Scene::appendCamera(float px, float py, float pz, float tx, float ty, float tz) {
    appendRecord(cameras, cameraCount, new Camera(px, py, pz, tx, ty, tz, this));
}

void Scene::registerRecord(void* record, RecordKind kind) {
    owned = new OwnedRecord{record, kind, owned};
}

void Scene::unregisterRecord(const void* record) {
    for (OwnedRecord** link = &owned; *link != nullptr; link = &(*link)->next) {
        if ((*link)->record == record) {
            OwnedRecord* entry = *link;
            *link = entry->next;
            delete entry;
            return;
        }
    }
}

// Entries go newest first and no record's destruction follows a pointer to
// another record, so the order in which records are freed is never observable.
static void freeRecord(const OwnedRecord& entry) {
    switch (entry.kind) {
    case RecordKind::Mesh:
        delete static_cast<Mesh*>(entry.record);
        break;
    case RecordKind::Face:
        delete static_cast<Face*>(entry.record);
        break;
    case RecordKind::Camera:
        delete static_cast<Camera*>(entry.record);
        break;
    case RecordKind::Point:
        delete static_cast<ScenePoint*>(entry.record);
        break;
    }
}

void Scene::teardown() {
    freeRecordArray(meshes);
    freeRecordArray(lights);
    freeRecordArray(cameras);
    while (owned != nullptr) {
        OwnedRecord* entry = owned;
        freeRecord(*entry);
        owned = entry->next;
        delete entry;
    }
}
