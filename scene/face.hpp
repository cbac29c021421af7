// A triangle of a mesh: three vertices and its own unit normal point.
#pragma once

#include "scene/shade_mode.hpp"

#include <cstdint>

struct Scene;
struct ScenePoint;

struct Face {
    ScenePoint* a = nullptr;
    ScenePoint* b = nullptr;
    ScenePoint* c = nullptr;
    ScenePoint* normal = nullptr;
    Scene* scene = nullptr;
    std::int32_t flag = 0;
    ShadeMode shadeMode = shade::smooth;

    Face(ScenePoint* a, ScenePoint* b, ScenePoint* c, std::int32_t flag, Scene* owner);
    Face(const Face&) = delete;
    Face& operator=(const Face&) = delete;

    void setShadeMode(ShadeMode m) { shadeMode = m; }
    void computeNormal();
    void addNormalToVertices();
};
