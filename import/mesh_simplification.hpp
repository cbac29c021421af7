// Fewer faces for a model too fine for the effect, with meshoptimizer: edge
// collapses that keep the surface, and so its outline, as close as they can.
#pragma once

#include "import_progress.hpp"
#include "imported_model.hpp"

#include <cstddef>
#include <vector>

namespace kwo_import {

// Leaves at most `faces` faces in the whole model. Each mesh gets its share
// in proportion to its faces; a mesh left without a face is dropped. Checks
// in with progress between meshoptimizer's calls, which run to their end.
void simplifyModel(ImportedModel& model, long long faces, ImportProgress& progress);
void simplifyModel(ImportedModel& model, long long faces);

// Leaves at most `faces` faces in the mesh; the vertices no face names go.
void simplifyMesh(ImportedMesh& mesh, std::size_t faces, ImportProgress& progress);
void simplifyMesh(ImportedMesh& mesh, std::size_t faces);

// Each mesh's share of `faces` (fewer than the model's): largest remainders,
// each mesh its whole share and the faces left over to those whose shares
// came closest to another face.
std::vector<std::size_t> faceShares(const ImportedModel& model, long long faces);

} // namespace kwo_import
