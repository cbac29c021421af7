// One frame of a loaded scene, drawn over the picture already in the framebuffer.
#pragma once

#include <cstdint>

struct Scene;

// Sizes the viewport when the frame size differs from the last one seen, turns
// every mesh one degree about the vertical axis, projects and draws far to near.
void renderScene(Scene& scene, std::uint32_t* framebuffer, std::int32_t width, std::int32_t height);
