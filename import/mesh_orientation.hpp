// Turning inside-out meshes right side out. A closed mesh, whose every edge
// two faces share in opposite directions, encloses a volume; when its faces
// wind so that this volume comes out negative they face inward, and the
// effect would show the far side of the model. Open meshes have no inside
// and are left as they are.
#pragma once

#include "imported_model.hpp"

namespace kwo_import {

// The volume enclosed by the faces, positive when they wind counter-clockwise
// seen from outside. Meaningful for closed meshes only.
double signedVolume(const ImportedMesh& mesh);

// Every edge is met exactly once in each direction.
bool isClosed(const ImportedMesh& mesh);

// Reverses a closed mesh whose faces face inward; true if it did.
bool turnRightSideOut(ImportedMesh& mesh);

} // namespace kwo_import
