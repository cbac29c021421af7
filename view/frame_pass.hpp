// One frame of a loaded scene, drawn over the picture already in the
// framebuffer: turn, project, then order, test and draw (view/draw_scene.hpp).
#pragma once

#include <cstdint>

struct RenderTarget;
struct Scene;

// Sizes the target when the frame size differs from the last one seen, turns
// every mesh one degree about the vertical axis, projects and draws far to near.
void renderScene(Scene& scene, RenderTarget& target, std::uint32_t* framebuffer, std::int32_t width,
                 std::int32_t height);

// The first stage: every mesh one degree further about the vertical axis.
void turnScene(Scene& scene);
