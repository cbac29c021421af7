// A loaded model together with the viewport it is drawn into. The scene owns
// every record built for it through a singly linked ownership list; the record
// arrays only index them.
#pragma once

#include "scene/record_arena.hpp"
#include "scene/shade_mode.hpp"

#include <atomic>
#include <cstdint>
#include <new>
#include <utility>
#include <vector>

struct Camera;
struct Face;
struct Mesh;
struct ScenePoint;

enum class RecordKind : std::int32_t { Mesh = 1, Point = 2, Face = 3, Camera = 4 };

struct OwnedRecord {
    void* record = nullptr;
    RecordKind kind = RecordKind::Point;
    OwnedRecord* next = nullptr; // the next older entry
    // Placed in the scene's record arena: teardown destroys it there rather
    // than deleting it.
    bool placed = false;
};

// A face with its mean depth, worked out once per frame for the face sort,
// and whether the frame's visibility test passes it.
struct DepthKeyedFace {
    double depth = 0.0;
    Face* face = nullptr;
    bool visible = false;
};

// Scratch space of the depth sorts, sized to the largest array sorted so far.
struct SortScratch {
    std::vector<Mesh*> meshes;
    std::vector<DepthKeyedFace> keyedFaces;
    std::vector<DepthKeyedFace> faces;
};

inline constexpr std::int32_t kRowTableRows = 4096;

struct Scene {
    // SpanBuffers of the triangle fills, one entry per framebuffer row.
    std::int32_t* leftX = nullptr;
    std::int32_t* rightX = nullptr;
    std::int32_t* leftI = nullptr;
    std::int32_t* rightI = nullptr;
    std::int32_t lastWidth = 0;
    std::int32_t lastHeight = 0;
    // 0x00RRGGBB. The effect's settings may change it while a frame is drawn.
    std::atomic<std::int32_t> color = 0x00FF00;
    std::int32_t maxX = 320;
    std::int32_t maxY = 200;
    std::int32_t centerX = 0;
    std::int32_t centerY = 0;
    ShadeMode requestedMode = shade::wireFrame;
    std::uint32_t* framebuffer = nullptr;
    // Byte offset of each framebuffer row; at least 4096 rows, more for taller frames.
    std::vector<std::int32_t> rowOffset = std::vector<std::int32_t>(kRowTableRows);
    Camera* activeCamera = nullptr;
    ScenePoint* work = nullptr;
    std::int32_t clipLeft = 0;
    std::int32_t clipTop = 0;
    std::int32_t clipRight = 0;
    std::int32_t clipBottom = 0;
    Mesh** meshes = nullptr;
    ScenePoint** lights = nullptr;
    Camera** cameras = nullptr;
    std::int32_t meshCount = 0;
    std::int32_t lightCount = 0;
    std::int32_t cameraCount = 0;
    OwnedRecord* owned = nullptr;
    SortScratch sortScratch;
    // The records the scene builds itself (mesh, light and camera records and
    // every point and face made for them) and, apart from them, the entries of
    // the ownership list. A record made with new elsewhere is registered the
    // same way and deleted at teardown, and it is the only kind that may be
    // unregistered and deleted before it.
    RecordArena recordArena;
    RecordArena entryArena;
    OwnedRecord* freeEntries = nullptr; // unregistered entries, reused first
    const void* placing = nullptr;      // the arena record under construction

    Scene();
    // Frees what the owner has not freed yet: span arrays, then every record.
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    void appendMesh();
    void appendLight(float x, float y, float z);
    void appendCamera(float px, float py, float pz, float tx, float ty, float tz);

    // Frees the four span arrays that exist.
    void releaseSpanBuffers();

    // Constructs a T(args..., this) in the record arena. Its constructor's
    // registration recognises it as placed there.
    template <class T, class... Args>
    T* place(Args&&... args) {
        void* memory = recordArena.allocate(sizeof(T), alignof(T));
        placing = memory;
        return ::new (memory) T(std::forward<Args>(args)..., this);
    }

    void registerRecord(void* record, RecordKind kind);
    void unregisterRecord(const void* record);
    // Frees the record arrays and every registered record, newest first.
    void teardown();
};
