#include "scene/scene_point.hpp"

#include "scene/scene.hpp"
#include "scene/truncate.hpp"

#include <cmath>

ScenePoint::ScenePoint(Scene* owner) : scene(owner) {
    owner->registerRecord(this, RecordKind::Point);
    normalPoint = nullptr;
}

ScenePoint::ScenePoint(float x, float y, float z, Scene* owner) : scene(owner) {
    owner->registerRecord(this, RecordKind::Point);
    normalPoint = nullptr;
    setCoords(x, y, z);
}

void ScenePoint::setCoords(float x, float y, float z) {
    world = {x, y, z};
    local = {x, y, z};
    center = {};
    clearNormal();
}

void ScenePoint::clearNormal() {
    normalSum = {};
    faceCount = 0;
}

void ScenePoint::attachToCenter(const ScenePoint& p) {
    center = p.world;
    updateWorld();
}

void ScenePoint::updateWorld() {
    world = {center.x + local.x, center.y + local.y, center.z + local.z};
}

// A texture coordinate as a 16-bit fraction: values past 1 wrap to their
// fractional part, 1.0 itself stays 65536.
static std::int32_t uvFraction(float value) {
    double a = std::fabs(double{value});
    if (a > 1.0) {
        a -= std::trunc(a);
    }
    return truncToInt32(a * 65536.0 + 0.5);
}

void ScenePoint::setUV(float uValue, float vValue) {
    u = uvFraction(uValue);
    v = uvFraction(vValue);
}
