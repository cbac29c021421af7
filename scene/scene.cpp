/*
 * Builds a scene's records, tracks their ownership and destroys them. Each append places a record
 * in recordArena, then enters its pointer in the matching array and raises the count kept beside
 * it. Registration pushes an entry onto the owned list; teardown walks that list, destroys each
 * record by its kind, and only then gives back the memory of both arenas.
 */
#include "scene/scene.hpp"

#include "scene/camera.hpp"
#include "scene/mesh.hpp"
#include "scene/scene_point.hpp"

#include <memory>

Mesh& Scene::appendMesh() {
    Mesh* mesh = place<Mesh>();
    meshes.push_back(mesh);
    ++meshCount;
    return *mesh;
}

ScenePoint& Scene::appendLight(float x, float y, float z) {
    ScenePoint* light = place<ScenePoint>(x, y, z);
    lights.push_back(light);
    ++lightCount;
    return *light;
}

Camera& Scene::appendCamera(float px, float py, float pz, float tx, float ty, float tz) {
    Camera* camera = place<Camera>(px, py, pz, tx, ty, tz);
    cameras.push_back(camera);
    ++cameraCount;
    return *camera;
}

// The void pointer drops the type, so kind must name the record's real one: freeRecord picks the
// destructor from it alone.
void Scene::registerRecord(void* record, RecordKind kind) {
    void* memory = entryArena.allocate(sizeof(OwnedRecord), alignof(OwnedRecord));
    owned = ::new (memory) OwnedRecord{record, kind, owned};
}

// The arena's memory goes all at once after every record is destroyed.
template <class T>
static void freeRecordAs(const OwnedRecord& entry) {
    std::destroy_at(static_cast<T*>(entry.record));
}

// Entries go newest first and no record's destruction follows a pointer to
// another record, so the order in which records are freed is never observable.
static void freeRecord(const OwnedRecord& entry) {
    switch (entry.kind) {
    case RecordKind::Mesh:
        freeRecordAs<Mesh>(entry);
        break;
    case RecordKind::Camera:
        freeRecordAs<Camera>(entry);
        break;
    case RecordKind::Point:
        freeRecordAs<ScenePoint>(entry);
        break;
    }
}

// A second call, such as the destructor's after an explicit teardown, finds owned null and
// destroys nothing twice.
void Scene::teardown() {
    meshes.release();
    lights.release();
    cameras.release();
    while (owned != nullptr) {
        OwnedRecord* entry = owned;
        owned = entry->next;
        freeRecord(*entry);
    }
    entryArena.release();
    recordArena.release();
}

std::size_t Scene::reservedBytes() const {
    std::size_t bytes =
        sizeof(Scene) + recordArena.reservedBytes() + entryArena.reservedBytes() +
        meshes.reservedBytes() + lights.reservedBytes() + cameras.reservedBytes() +
        orderScratch.meshKeys.reservedBytes() + orderScratch.meshIndex.reservedBytes() +
        orderScratch.meshOrder.reservedBytes() + orderScratch.counting.counts.reservedBytes();
    // The Mesh objects lie in recordArena, counted above; this adds what each mesh reports.
    for (const Mesh* mesh : meshes) {
        bytes += mesh->reservedBytes();
    }
    return bytes;
}
