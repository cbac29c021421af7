// The record arena, the records a scene places in it, and the growth of the
// record arrays.
#include "raster/viewport.hpp"
#include "scene/face.hpp"
#include "scene/mesh.hpp"
#include "scene/record_arena.hpp"
#include "scene/record_array.hpp"
#include "scene/scene.hpp"
#include "scene/scene_point.hpp"

#include "tests/support/block_size.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace {
std::uintptr_t address(const void* p) {
    return reinterpret_cast<std::uintptr_t>(p);
}

const OwnedRecord* entryOf(const Scene& scene, const void* record) {
    for (const OwnedRecord* e = scene.owned; e != nullptr; e = e->next) {
        if (e->record == record) {
            return e;
        }
    }
    return nullptr;
}
} // namespace

TEST(RecordArena, HandsOutAlignedMemoryInOrder) {
    const struct {
        std::size_t size, alignment;
    } requests[] = {{1, 1}, {24, 8}, {3, 1}, {104, 8}, {2, 2}, {56, 8}, {12, 4}, {7, 16}, {9, 1}};
    RecordArena arena;
    std::uintptr_t previousEnd = 0;
    for (const auto& r : requests) {
        SCOPED_TRACE(testing::Message() << r.size << " bytes aligned to " << r.alignment);
        void* p = arena.allocate(r.size, r.alignment);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(address(p) % r.alignment, 0u);
        EXPECT_TRUE(arena.holds(p));
        EXPECT_TRUE(arena.holds(static_cast<unsigned char*>(p) + r.size - 1));
        // Everything fits the first chunk: each piece follows the last, padded only to align.
        if (previousEnd != 0) {
            EXPECT_GE(address(p), previousEnd);
            EXPECT_LT(address(p) - previousEnd, r.alignment);
        }
        std::memset(p, 0xA5, r.size);
        previousEnd = address(p) + r.size;
    }
    EXPECT_EQ(arena.reservedBytes(), RecordArena::kFirstChunkBytes);
}

TEST(RecordArena, GrowsByChunksThatDoubleAndKeepsEveryPiece) {
    RecordArena arena;
    std::vector<unsigned char*> pieces;
    constexpr std::size_t kPiece = 100;
    constexpr std::size_t kPieces = 40000; // 4 MB: past the largest chunk size
    for (std::size_t i = 0; i < kPieces; ++i) {
        auto* p = static_cast<unsigned char*>(arena.allocate(kPiece, 4));
        std::memset(p, static_cast<int>(i & 0xFF), kPiece);
        pieces.push_back(p);
    }
    for (std::size_t i = 0; i < kPieces; i += 997) {
        EXPECT_EQ(std::size_t{pieces[i][0]}, i & 0xFF);
        EXPECT_EQ(std::size_t{pieces[i][kPiece - 1]}, i & 0xFF);
    }
    // Doubling chunks waste at most about one chunk's worth beyond what was used.
    EXPECT_GE(arena.reservedBytes(), kPiece * kPieces);
    EXPECT_LE(arena.reservedBytes(), kPiece * kPieces + 2 * RecordArena::kLargestChunkBytes);
    std::size_t adjacent = 0;
    for (std::size_t i = 1; i < kPieces; ++i) {
        adjacent += pieces[i] == pieces[i - 1] + kPiece;
    }
    // A break in the sequence only where a new chunk starts: a few dozen at most.
    EXPECT_GE(adjacent, kPieces - 1 - 64);
}

TEST(RecordArena, ALargeRequestGetsAChunkOfItsOwn) {
    RecordArena arena;
    const std::size_t size = 3 * RecordArena::kLargestChunkBytes;
    auto* big = static_cast<unsigned char*>(arena.allocate(size, 8));
    std::memset(big, 1, size);
    EXPECT_TRUE(arena.holds(big + size - 1));
    EXPECT_GE(arena.reservedBytes(), size);
    void* small = arena.allocate(16, 8);
    EXPECT_TRUE(arena.holds(small));
}

TEST(RecordArena, ReleaseGivesEverythingBackAndStartsOver) {
    RecordArena arena;
    for (int i = 0; i < 1000; ++i) {
        arena.allocate(64, 8);
    }
    EXPECT_GT(arena.reservedBytes(), RecordArena::kFirstChunkBytes);
    arena.release();
    EXPECT_EQ(arena.reservedBytes(), 0u);
    void* p = arena.allocate(64, 8);
    EXPECT_TRUE(arena.holds(p));
    EXPECT_EQ(arena.reservedBytes(), RecordArena::kFirstChunkBytes);
    int outside = 0;
    EXPECT_FALSE(arena.holds(&outside));
}

TEST(SceneArena, RecordsTheSceneBuildsArePlacedInCreationOrder) {
    Scene scene;
    scene.appendMesh();
    Mesh& mesh = *scene.meshes[0];
    mesh.appendVertex(0, 0, 0);
    mesh.appendVertex(1, 0, 0);
    mesh.appendVertex(0, 0, 1);
    mesh.addFace(0, 1, 2, 1);
    scene.appendLight(1, 2, 3);
    const Face& face = *mesh.faces[0];
    const void* inOrder[] = {
        &mesh, mesh.position, mesh.centroid,  mesh.vertices[0], mesh.vertices[1], mesh.vertices[2],
        &face, face.normal,   scene.lights[0]};
    for (std::size_t i = 0; i < std::size(inOrder); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(scene.recordArena.holds(inOrder[i]));
        const OwnedRecord* entry = entryOf(scene, inOrder[i]);
        ASSERT_NE(entry, nullptr);
        EXPECT_TRUE(entry->placed);
        EXPECT_FALSE(scene.recordArena.holds(entry)); // entries are kept apart
        if (i > 0) {
            EXPECT_LT(address(inOrder[i - 1]), address(inOrder[i]));
        }
    }
    // Vertices made one after another are neighbours.
    EXPECT_EQ(mesh.vertices[1], mesh.vertices[0] + 1);
    EXPECT_EQ(mesh.vertices[2], mesh.vertices[1] + 1);
}

TEST(SceneArena, RecordsMadeWithNewAreDeletedAndTheirOwnPointsPlaced) {
    Scene scene;
    auto* a = new ScenePoint(0, 0, 0, &scene);
    auto* b = new ScenePoint(1, 0, 0, &scene);
    auto* c = new ScenePoint(0, 1, 0, &scene);
    auto* face = new Face(a, b, c, 0, &scene);
    auto* mesh = new Mesh(1, 2, 3, &scene);
    for (const void* outside : {static_cast<const void*>(a), static_cast<const void*>(face),
                                static_cast<const void*>(mesh)}) {
        EXPECT_FALSE(scene.recordArena.holds(outside));
        ASSERT_NE(entryOf(scene, outside), nullptr);
        EXPECT_FALSE(entryOf(scene, outside)->placed);
    }
    for (const void* inside :
         {static_cast<const void*>(face->normal), static_cast<const void*>(mesh->position),
          static_cast<const void*>(mesh->centroid)}) {
        EXPECT_TRUE(scene.recordArena.holds(inside));
        ASSERT_NE(entryOf(scene, inside), nullptr);
        EXPECT_TRUE(entryOf(scene, inside)->placed);
    }
    // The leak checker of the sanitizer build sees the heap records go here.
    scene.teardown();
    EXPECT_EQ(scene.owned, nullptr);
    EXPECT_EQ(scene.recordArena.reservedBytes(), 0u);
    EXPECT_EQ(scene.entryArena.reservedBytes(), 0u);
}

TEST(SceneArena, ReplacingTheWorkPointAgainAndAgainDoesNotGrow) {
    Scene scene;
    setViewport(scene, 320, 200);
    scene.appendLight(0, 0, 1);
    const std::size_t records = scene.recordArena.reservedBytes();
    const std::size_t entries = scene.entryArena.reservedBytes();
    for (int i = 0; i < 5000; ++i) {
        setViewport(scene, 320 + i % 7, 200);
    }
    EXPECT_EQ(scene.recordArena.reservedBytes(), records);
    EXPECT_EQ(scene.entryArena.reservedBytes(), entries);
    int listed = 0;
    for (const OwnedRecord* e = scene.owned; e != nullptr; e = e->next) {
        ++listed;
    }
    EXPECT_EQ(listed, 2);
    EXPECT_EQ(scene.owned->record, scene.work);
}

TEST(SceneArena, ASceneTornDownBuildsAgain) {
    Scene scene;
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        if (round > 0) { // teardown freed the array and left the count
            scene.meshCount = 0;
            scene.meshes = newRecordArray<Mesh>();
        }
        scene.appendMesh();
        Mesh& mesh = *scene.meshes[0];
        for (int i = 0; i < 300; ++i) {
            mesh.appendVertex(float(i), 0, 0);
        }
        for (int i = 0; i + 2 < 300; ++i) {
            mesh.addFace(i, i + 1, i + 2, 1);
        }
        ASSERT_EQ(mesh.faceCount, 298);
        EXPECT_EQ(mesh.vertices[299]->local.x, 299.0f);
        EXPECT_EQ(mesh.faces[297]->c, mesh.vertices[299]);
        scene.teardown();
        EXPECT_EQ(scene.owned, nullptr);
    }
}

TEST(RecordArray, CapacityIsTheNextPowerOfTwo) {
    const struct {
        std::int32_t count;
        std::size_t capacity;
    } cases[] = {{0, 1},
                 {1, 1},
                 {2, 2},
                 {3, 4},
                 {4, 4},
                 {5, 8},
                 {1000, 1024},
                 {1024, 1024},
                 {1025, 2048},
                 {1 << 30, 1u << 30},
                 {(1 << 30) + 1, std::size_t{1} << 31}};
    for (const auto& c : cases) {
        EXPECT_EQ(recordArrayCapacity(c.count), c.capacity) << c.count;
    }
}

TEST(RecordArray, AppendingKeepsOrderAndRoomForEverySlot) {
    int records[5000];
    int** array = newRecordArray<int>();
    std::int32_t count = 0;
    for (int i = 0; i < 5000; ++i) {
        ASSERT_TRUE(appendRecord(array, count, &records[i]));
        ASSERT_EQ(count, i + 1);
        ASSERT_GE(blockSize(array), sizeof(int*) * recordArrayCapacity(count));
    }
    for (int i = 0; i < 5000; ++i) {
        ASSERT_EQ(array[i], &records[i]) << i;
    }
    freeRecordArray(array);
    EXPECT_EQ(array, nullptr);
}

TEST(RecordArray, AFullCountFailsAndLeavesTheArrayAsItWas) {
    int record = 0;
    int** array = newRecordArray<int>();
    array[0] = &record;
    int** before = array;
    std::int32_t count = std::numeric_limits<std::int32_t>::max();
    EXPECT_FALSE(appendRecord(array, count, &record));
    EXPECT_EQ(array, before);
    EXPECT_EQ(count, std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(array[0], &record);
    freeRecordArray(array);
}

TEST(RecordArray, AFreedArrayIsAllocatedAgainWithRoomForTheNextSlot) {
    int record = 0;
    for (std::int32_t count : {0, 1, 5, 8, 100}) {
        SCOPED_TRACE(count);
        int** array = nullptr;
        ASSERT_TRUE(growRecordArray(array, count));
        ASSERT_NE(array, nullptr);
        EXPECT_GE(blockSize(array), sizeof(int*) * (std::size_t(count) + 1));
        array[count] = &record;
        freeRecordArray(array);
    }
}
