// A loaded model: its meshes, lights and cameras, and the drawing colour.
// The scene owns every record built for it through a singly linked ownership
// list and frees them all at once; the record arrays only index them. What
// the model is drawn into is a render target of its own (raster/render_target.hpp).
#pragma once

#include "scene/column.hpp"
#include "scene/order_scratch.hpp"
#include "scene/record_arena.hpp"
#include "scene/shade_mode.hpp"

#include <atomic>
#include <cstdint>
#include <new>
#include <utility>

struct Camera;
struct Mesh;
struct ScenePoint;

enum class RecordKind : std::int32_t { Mesh = 1, Point = 2, Camera = 4 };

// Every record lives in the scene's record arena (Scene::place), where
// teardown destroys it.
struct OwnedRecord {
    void* record = nullptr;
    RecordKind kind = RecordKind::Point;
    OwnedRecord* next = nullptr; // the next older entry
};

struct Scene {
    // 0x00RRGGBB. The effect's settings may change it while a frame is drawn.
    std::atomic<std::int32_t> color = 0x00FF00;
    ShadeMode requestedMode = shade::wireFrame;
    Camera* activeCamera = nullptr;
    Column<Mesh*> meshes;       // file order
    Column<ScenePoint*> lights; // file order
    Column<Camera*> cameras;    // file order
    std::int32_t meshCount = 0;
    std::int32_t lightCount = 0;
    std::int32_t cameraCount = 0;
    OwnedRecord* owned = nullptr;
    OrderScratch orderScratch;
    // The records and, apart from them, the entries of the ownership list.
    RecordArena recordArena;
    RecordArena entryArena;

    Scene() = default;
    // Frees every record that teardown has not freed yet.
    ~Scene() { teardown(); }
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    // The new mesh, light or camera, also entered in its array.
    Mesh& appendMesh();
    ScenePoint& appendLight(float x, float y, float z);
    Camera& appendCamera(float px, float py, float pz, float tx, float ty, float tz);

    // Constructs a T(args..., this) in the record arena; its constructor
    // registers it.
    template <class T, class... Args>
    T* place(Args&&... args) {
        void* memory = recordArena.allocate(sizeof(T), alignof(T));
        return ::new (memory) T(std::forward<Args>(args)..., this);
    }

    void registerRecord(void* record, RecordKind kind);
    // Frees the record arrays and every registered record, newest first.
    void teardown();

    // Bytes the model holds: records, arrays, columns and scratch.
    std::size_t reservedBytes() const;
};
