// Sizing a scene to the framebuffer it is drawn into: usable range, projection
// centre, row table, span arrays, the scratch vector and the angle tables.
#pragma once

#include <cstdint>

struct Scene;

void setViewport(Scene& scene, std::int32_t width, std::int32_t height);
