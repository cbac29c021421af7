// The frame pass run stage by stage, as renderScene runs them, each stage
// timed: turn, project, test, order, draw. The target must already be sized
// (a renderScene at the frame's size does it).
#pragma once

#include "raster/render_target.hpp"
#include "scene/scene.hpp"

#include <chrono>
#include <cstdint>

struct StageTimes {
    using Clock = std::chrono::steady_clock;
    Clock::duration turn{}, project{}, test{}, order{}, draw{};
    Clock::duration total() const { return turn + project + test + order + draw; }
};

StageTimes passByStages(Scene& scene, RenderTarget& target, std::uint32_t* frame);
