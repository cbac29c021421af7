#include "scene/scene.hpp"

#include "scene/camera.hpp"
#include "scene/face.hpp"
#include "scene/mesh.hpp"
#include "scene/record_array.hpp"
#include "scene/scene_point.hpp"

#include <cstdlib>
#include <memory>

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
    appendRecord(meshes, meshCount, place<Mesh>(0.0f, 0.0f, 0.0f));
}

void Scene::appendLight(float x, float y, float z) {
    appendRecord(lights, lightCount, place<ScenePoint>(x, y, z));
}

void Scene::appendCamera(float px, float py, float pz, float tx, float ty, float tz) {
    appendRecord(cameras, cameraCount, place<Camera>(px, py, pz, tx, ty, tz));
}

void Scene::registerRecord(void* record, RecordKind kind) {
    const bool placedHere = record == placing;
    placing = nullptr;
    void* memory = freeEntries;
    if (memory != nullptr) {
        freeEntries = freeEntries->next;
    } else {
        memory = entryArena.allocate(sizeof(OwnedRecord), alignof(OwnedRecord));
    }
    owned = ::new (memory) OwnedRecord{record, kind, owned, placedHere};
}

// The entry goes onto the free list, so that replacing one record again and
// again (the viewport's work point) reuses one entry rather than growing.
void Scene::unregisterRecord(const void* record) {
    for (OwnedRecord** link = &owned; *link != nullptr; link = &(*link)->next) {
        if ((*link)->record == record) {
            OwnedRecord* entry = *link;
            *link = entry->next;
            entry->next = freeEntries;
            freeEntries = entry;
            return;
        }
    }
}

template <class T>
static void freeRecordAs(const OwnedRecord& entry) {
    T* record = static_cast<T*>(entry.record);
    if (entry.placed) {
        std::destroy_at(record);
    } else {
        delete record;
    }
}

// Entries go newest first and no record's destruction follows a pointer to
// another record, so the order in which records are freed is never observable.
static void freeRecord(const OwnedRecord& entry) {
    switch (entry.kind) {
    case RecordKind::Mesh:
        freeRecordAs<Mesh>(entry);
        break;
    case RecordKind::Face:
        freeRecordAs<Face>(entry);
        break;
    case RecordKind::Camera:
        freeRecordAs<Camera>(entry);
        break;
    case RecordKind::Point:
        freeRecordAs<ScenePoint>(entry);
        break;
    }
}

void Scene::teardown() {
    freeRecordArray(meshes);
    freeRecordArray(lights);
    freeRecordArray(cameras);
    while (owned != nullptr) {
        OwnedRecord* entry = owned;
        owned = entry->next;
        freeRecord(*entry);
    }
    freeEntries = nullptr;
    placing = nullptr;
    entryArena.release();
    recordArena.release();
}
