// Fewer faces for a model too fine for the effect, with meshoptimizer: edge
// collapses that keep the surface, and so its outline, as close as they can.
#pragma once

#include "import_progress.hpp"
#include "imported_model.hpp"

#include <cstddef>
#include <vector>

namespace kwo_import {

// The most faces meshoptimizer simplifies in one call, which runs to its end:
// about half a second on the shared machine, so that a deadline or a stop is
// looked at that often. A larger mesh goes in pieces of this many faces, in
// the order they come, each to its share; the edges between pieces stay.
inline constexpr std::size_t kFacesAtOnce = std::size_t{1} << 20;

// Leaves at most `faces` faces in the whole model. Each mesh gets its share
// in proportion to its faces; a mesh left without a face is dropped. Checks
// in with progress between meshoptimizer's calls, which run to their end.
void simplifyModel(ImportedModel& model, long long faces, ImportProgress& progress);
void simplifyModel(ImportedModel& model, long long faces);

// Leaves at most `faces` faces in the mesh (in pieces past kFacesAtOnce);
// the vertices no face names go.
void simplifyMesh(ImportedMesh& mesh, std::size_t faces, ImportProgress& progress);
void simplifyMesh(ImportedMesh& mesh, std::size_t faces);

// Each mesh's share of `faces` (fewer than the model's): largest remainders,
// each mesh its whole share and the faces left over to those whose shares
// came closest to another face.
std::vector<std::size_t> faceShares(const ImportedModel& model, long long faces);

} // namespace kwo_import
