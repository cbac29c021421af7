// The import held to its budget: what placing would hold is counted before
// any mesh is placed, and every step looks at the time between its pieces.
#include "import/mesh_simplification.hpp"
#include "import/model_import.hpp"
#include "read_back.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>

namespace import_test {
namespace {

// A grid of n x n quads, placed by `copies` nodes one above the other.
kwo_import::SourceRecords instancedGrid(int n, int copies) {
    kwo_import::SourceRecords records;
    kwo_import::SourceMesh grid;
    for (int y = 0; y <= n; ++y) {
        for (int x = 0; x <= n; ++x) {
            grid.vertices.insert(grid.vertices.end(),
                                 {static_cast<float>(x), static_cast<float>(y), 0.0f});
        }
    }
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            const auto p = static_cast<std::uint32_t>(y * (n + 1) + x);
            const auto q = p + static_cast<std::uint32_t>(n + 1);
            grid.triangles.insert(grid.triangles.end(), {p, p + 1, q + 1, p, q + 1, q});
        }
    }
    grid.triangleCount = 2LL * n * n;
    records.meshes = {grid};
    for (int i = 0; i < copies; ++i) {
        kwo_import::Placement up = kwo_import::kInPlace;
        up.offset[1] = i;
        records.instances.push_back({0, up, "grid"});
    }
    return records;
}

// The stages begun, so that a test can tell a refusal before any work.
struct Stages : kwo_import::ImportProgress {
    std::string begun;
    void begin(const char* stage, long) override { begun += std::string(stage) + " "; }
};

std::string failureOf(const kwo_import::SourceRecords& records,
                      const kwo_import::ImportOptions& options, Stages& stages) {
    kwo_import::ImportReport report;
    try {
        kwo_import::prepareModel(records, ".gltf", "grid", options, report, stages);
    } catch (const kwo_import::ImportFailure& failure) {
        return failure.what();
    }
    return "";
}

kwo_import::ImportOptions withMemory(unsigned long long bytes, long long faces = 0) {
    kwo_import::ImportOptions options;
    options.budget.memoryBytes = bytes;
    options.budget.memoryNote = "(as the test gives)";
    if (faces > 0) {
        options.faces = faces;
    }
    return options;
}

TEST(ImportBudget, PlacingIsCountedBeforeAnyMeshIsPlaced) {
    // 20 000 triangles under 500 nodes: 10 million placed, about 180 MB.
    const kwo_import::SourceRecords records = instancedGrid(100, 500);
    Stages stages;
    EXPECT_EQ(
        failureOf(records, withMemory(64 << 20, 50'000), stages),
        "its nodes place 10,000,000 triangles in 500 meshes, which need about 211 MiB of memory; "
        "the import may use 64 MiB (as the test gives)");
    EXPECT_EQ(stages.begun, "");
    // Within the budget, placed and simplified.
    Stages placed;
    EXPECT_EQ(failureOf(instancedGrid(100, 5), withMemory(64 << 20, 1000), placed), "");
    EXPECT_EQ(placed.begun, "converting ");
}

TEST(ImportBudget, TheStepsAfterPlacingAreCountedOnThePlacedModel) {
    // Placed, 65 copies are merged, then simplified as one mesh in two pieces:
    // meshoptimizer's tables for a million faces take more than the placed
    // model does.
    const kwo_import::SourceRecords records = instancedGrid(100, 65);
    Stages stages;
    EXPECT_EQ(failureOf(records, withMemory(96 << 20, 1000), stages),
              "placed, the model has 1,300,000 faces and 663,065 vertices, which need about 219 "
              "MiB of memory; the import may use 96 MiB (as the test gives)");
    EXPECT_EQ(stages.begun, "converting ");
    // Without simplifying, the merge's copy is the most the steps take.
    Stages kept;
    EXPECT_EQ(failureOf(records, withMemory(96 << 20), kept), "");
}

// Counts each check-in.
struct CheckIns : kwo_import::ImportProgress {
    int count = 0;
    void checkIn() override { ++count; }
};

TEST(ImportBudget, AMeshPastAMillionFacesIsSimplifiedInPieces) {
    // 1 200 x 1 200 quads: 2 880 000 faces, three pieces.
    const kwo_import::SourceRecords records = instancedGrid(1200, 1);
    kwo_import::ImportedMesh grid;
    grid.positions = records.meshes[0].vertices;
    grid.corners = records.meshes[0].triangles;
    ASSERT_GT(grid.faceCount(), 2 * kwo_import::kFacesAtOnce);
    CheckIns checks;
    kwo_import::simplifyMesh(grid, 3000, checks);
    EXPECT_LE(grid.faceCount(), 3000u);
    EXPECT_GE(grid.faceCount(), 1500u);
    EXPECT_GE(checks.count, 3); // once before each piece at least
    // The outline stays: the grid's corners are still its corners.
    float low[3] = {1e9f, 1e9f, 1e9f};
    float high[3] = {-1e9f, -1e9f, -1e9f};
    for (std::size_t i = 0; i < grid.positions.size(); ++i) {
        low[i % 3] = std::min(low[i % 3], grid.positions[i]);
        high[i % 3] = std::max(high[i % 3], grid.positions[i]);
    }
    EXPECT_EQ(low[0], 0.0f);
    EXPECT_EQ(low[1], 0.0f);
    EXPECT_EQ(high[0], 1200.0f);
    EXPECT_EQ(high[1], 1200.0f);
    for (const std::uint32_t c : grid.corners) {
        ASSERT_LT(c, grid.vertexCount());
    }
}

TEST(ImportBudget, TheTimeIsLookedAtBetweenPieces) {
    kwo_import::ImportOptions options;
    kwo_import::startClock(options.budget, 0.05);
    options.budget.timeNote = "(as the test gives)";
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    Stages stages;
    EXPECT_EQ(failureOf(instancedGrid(10, 3), options, stages),
              "it takes longer than 0.05 s (as the test gives)");
    // Before its time is up, it runs.
    kwo_import::startClock(options.budget, 60);
    EXPECT_EQ(failureOf(instancedGrid(10, 3), options, stages), "");
}

// Asks to stop at the first check-in.
struct Stopping : kwo_import::ImportProgress {
    bool stopRequested() override { return true; }
};

TEST(ImportBudget, AModelOfTheEffectsOwnFormatReportsToAndStopsThroughItsCaller) {
    const kwo_import::SourceRecords records = instancedGrid(100, 1);
    kwo_import::ImportedModel model;
    model.meshes = {{"grid", records.meshes[0].vertices, records.meshes[0].triangles}};
    kwo_import::ImportReport report;
    Stopping stopping;
    EXPECT_THROW(
        kwo_import::prepareAscModel(model, "grid", withMemory(64 << 20, 1000), report, stopping),
        kwo_import::ImportStopped);
    CheckIns checks;
    const kwo_import::ImportedModel simplified =
        kwo_import::prepareAscModel(model, "grid", withMemory(64 << 20, 1000), report, checks);
    EXPECT_LE(simplified.faceCount(), 1000);
    EXPECT_GE(checks.count, 1);
}

} // namespace
} // namespace import_test
