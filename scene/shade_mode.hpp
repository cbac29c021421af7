// Drawing-mode numbers carried by every mesh and face.
#pragma once

#include <cstdint>

using ShadeMode = std::int32_t;

namespace shade {
inline constexpr ShadeMode vertices = 1;         // faces sorted, only the per-vertex hook runs
inline constexpr ShadeMode wireFrame = 2;        // three edges in the scene colour
inline constexpr ShadeMode flat = 3;             // one light intensity per face
inline constexpr ShadeMode flatAlt = 4;          // drawn as flat
inline constexpr ShadeMode smooth = 5;           // one intensity per vertex, vertex normals
inline constexpr ShadeMode smoothFaceNormal = 6; // one intensity per vertex, the face normal
inline constexpr ShadeMode smoothAlt = 7;        // drawn as smooth
inline constexpr ShadeMode blank = 8;            // nothing drawn
inline constexpr ShadeMode mapped = 9;           // texture-mapped: a handler that draws nothing
inline constexpr ShadeMode mappedAlt = 10;       // drawn as mapped
} // namespace shade
