// From the records of a scene read by assimp to meshes in the model file's frame: every
// mesh a node holds, moved by the node's transform and the transforms above
// it, turned so the up axis is the third coordinate, its vertices joined by
// position. Faces keep their winding unless a transform mirrors them, and
// then they are turned back so they still face outward.
#pragma once

#include "import_progress.hpp"
#include "imported_model.hpp"
#include "source_records.hpp"

namespace kwo_import {

// The faces as the source counts them, over every instance (a mesh that
// several nodes hold counts for each).
struct SourceCounts {
    long long triangles = 0;
    long long pointsAndLines = 0;
};
SourceCounts countFaces(const SourceRecords& records);

// What placing every instance would hold, counted before any is placed: a
// shared mesh is copied once for each node that places it.
struct PlacedSize {
    long long triangles = 0;
    unsigned long long modelBytes = 0; // the placed model
    unsigned long long workBytes = 0;  // the most one instance needs besides, while placed
};
PlacedSize placedSize(const SourceRecords& records);

// The bytes the records hold.
unsigned long long recordBytes(const SourceRecords& records);

// One mesh for each instance. Throws ImportFailure for a face index outside
// its mesh and for a vertex that is not a number or infinite where it ends up;
// checks in with progress after each instance.
ImportedModel convertInstances(const SourceRecords& records, const Rotation& toFile,
                               ImportProgress& progress);

} // namespace kwo_import
