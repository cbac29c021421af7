// The record arena and the records a scene places in it.
#include "scene/camera.hpp"
#include "scene/mesh.hpp"
#include "scene/record_arena.hpp"
#include "scene/scene.hpp"
#include "scene/scene_point.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <vector>

namespace {
// As integers, addresses from separate allocations can be ordered, subtracted and tested for
// alignment, which C++ does not define for unrelated pointers.
std::uintptr_t address(const void* p) {
    return reinterpret_cast<std::uintptr_t>(p);
}

// Walks the scene's ownership list for the entry of one record; null means that the scene does not
// own it.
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
    // Small odd sizes come before stricter alignments to force padding: if the 1-byte piece lies
    // on a multiple of 8, the 24-byte one after it must skip 7 bytes.
    const struct {
        std::size_t size, alignment;
    } requests[] = {{1, 1}, {24, 8}, {3, 1}, {104, 8}, {2, 2}, {56, 8}, {12, 4}, {7, 16}, {9, 1}};
    RecordArena arena;
    // Zero means that no piece has been handed out yet, so the first one is not compared.
    std::uintptr_t previousEnd = 0;
    for (const auto& r : requests) {
        SCOPED_TRACE(testing::Message() << r.size << " bytes aligned to " << r.alignment);
        void* p = arena.allocate(r.size, r.alignment);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(address(p) % r.alignment, 0u);
        // Everything fits the first chunk: each piece follows the last, padded only to align.
        if (previousEnd != 0) {
            EXPECT_GE(address(p), previousEnd);
            // A gap as large as the alignment would mean that an earlier aligned address had been
            // passed over.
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
    // A multiple of the alignment 4 used below, so pieces in one chunk touch without padding; the
    // count of adjacent pieces relies on that.
    constexpr std::size_t kPiece = 100;
    constexpr std::size_t kPieces = 40000; // 4 MB: past the largest chunk size
    for (std::size_t i = 0; i < kPieces; ++i) {
        auto* p = static_cast<unsigned char*>(arena.allocate(kPiece, 4));
        // Each piece is stamped with the low byte of its index. The stamps are read back only
        // after all the allocations, so a piece that was moved over or overlapped would show.
        std::memset(p, static_cast<int>(i & 0xFF), kPiece);
        pieces.push_back(p);
    }
    // Steps of 997 shift the expected stamp by 229 (mod 256), so neighbouring samples never expect
    // the same value. The first and last bytes catch an overlap from either side.
    for (std::size_t i = 0; i < kPieces; i += 997) {
        EXPECT_EQ(std::size_t{pieces[i][0]}, i & 0xFF);
        EXPECT_EQ(std::size_t{pieces[i][kPiece - 1]}, i & 0xFF);
    }
    // Doubling chunks waste at most about one chunk's worth beyond what was used.
    EXPECT_GE(arena.reservedBytes(), kPiece * kPieces);
    EXPECT_LE(arena.reservedBytes(), kPiece * kPieces + 2 * RecordArena::kLargestChunkBytes);
    std::size_t adjacent = 0;
    for (std::size_t i = 1; i < kPieces; ++i) {
        // The comparison adds 1 when a piece starts where the previous one ended. Of 39,999 pairs,
        // at least 39,935 must do so.
        adjacent += pieces[i] == pieces[i - 1] + kPiece;
    }
    // A break in the sequence only where a new chunk starts: a few dozen at most.
    EXPECT_GE(adjacent, kPieces - 1 - 64);
}

TEST(RecordArena, ALargeRequestGetsAChunkOfItsOwn) {
    RecordArena arena;
    // Larger than the largest regular chunk, so doubling alone could not make room for it.
    const std::size_t size = 3 * RecordArena::kLargestChunkBytes;
    auto* big = static_cast<unsigned char*>(arena.allocate(size, 8));
    std::memset(big, 1, size); // the sanitizer build sees every byte written
    EXPECT_GE(arena.reservedBytes(), size);
    // A small piece after the big one must not land on its tail; the last big byte still holds 1
    // after the small one is filled with 2.
    void* small = arena.allocate(16, 8);
    std::memset(small, 2, 16);
    EXPECT_EQ(big[size - 1], 1);
}

TEST(RecordArena, ReleaseGivesEverythingBackAndStartsOver) {
    RecordArena arena;
    // 64,000 bytes in all, enough to go past the first chunk, so the release below has more than
    // one chunk to give back.
    for (int i = 0; i < 1000; ++i) {
        arena.allocate(64, 8);
    }
    EXPECT_GT(arena.reservedBytes(), RecordArena::kFirstChunkBytes);
    arena.release();
    EXPECT_EQ(arena.reservedBytes(), 0u);
    void* p = arena.allocate(64, 8);
    std::memset(p, 3, 64);
    // Growth starts over as well: the next chunk has the first size again, not the doubled size
    // reached before the release. Pieces from before the release must not be used any more.
    EXPECT_EQ(arena.reservedBytes(), RecordArena::kFirstChunkBytes);
}

// In the first chunk, one after another in the order they are built (padded
// only to align), with the ownership list's entries elsewhere.
TEST(SceneArena, RecordsTheSceneBuildsArePlacedThereInOrderWithTheirEntriesApart) {
    Scene scene;
    Mesh& mesh = scene.appendMesh();
    ScenePoint& light = scene.appendLight(1, 2, 3);
    Camera& camera = scene.appendCamera(0, 0, -10, 0, 0, 0);
    // Listed in the order of building: the mesh brings its centroid with it, and the camera its
    // position and target points. The loop below needs this order, as it compares each record with
    // the one before.
    const struct {
        const void* record;
        std::size_t size;
    } records[] = {{&mesh, sizeof(Mesh)},
                   {mesh.centroid, sizeof(ScenePoint)},
                   {&light, sizeof(ScenePoint)},
                   {&camera, sizeof(Camera)},
                   {camera.position, sizeof(ScenePoint)},
                   {camera.target, sizeof(ScenePoint)}};
    // One chunk holds them all; across several chunks the distances below would say nothing about
    // order.
    EXPECT_EQ(scene.recordArena.reservedBytes(), RecordArena::kFirstChunkBytes);
    for (std::size_t i = 1; i < std::size(records); ++i) {
        SCOPED_TRACE(i);
        const std::uintptr_t previousEnd = address(records[i - 1].record) + records[i - 1].size;
        EXPECT_GE(address(records[i].record), previousEnd);
        EXPECT_LT(address(records[i].record) - previousEnd, alignof(std::max_align_t));
    }
    // The records fill the span from the mesh to the end of the camera's target. An entry may lie
    // on either side of it, but not inside.
    const std::uintptr_t first = address(records[0].record);
    const std::uintptr_t end = address(camera.target) + sizeof(ScenePoint);
    for (const auto& r : records) {
        const OwnedRecord* entry = entryOf(scene, r.record);
        ASSERT_NE(entry, nullptr);
        EXPECT_TRUE(address(entry) < first || address(entry) >= end);
    }
}

TEST(SceneArena, ASceneTornDownBuildsAgain) {
    Scene scene;
    // Three rounds, so that a scene already rebuilt once is also torn down and built again.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        scene.meshCount = 0; // teardown frees the arrays and leaves the counts
        Mesh& mesh = scene.appendMesh();
        for (int i = 0; i < 300; ++i) {
            mesh.appendVertex(float(i), 0, 0);
        }
        // Each face takes three consecutive vertices, from (0, 1, 2) to (297, 298, 299). That
        // makes 298 faces, the last at index 297 with corner c = 299.
        for (int i = 0; i + 2 < 300; ++i) {
            mesh.addFace(i, i + 1, i + 2);
        }
        ASSERT_EQ(mesh.faceCount, 298);
        EXPECT_EQ(mesh.position(299).x, 299.0f);
        EXPECT_EQ(mesh.faces.corners[297].c, 299);
        // With the count set back to 0, the new mesh takes the first slot again in every round.
        EXPECT_EQ(scene.meshes[0], &mesh);
        scene.teardown();
        EXPECT_EQ(scene.owned, nullptr);
    }
}
