/*
 * Both constructors enter the point in its scene's ownership list, so owner must not be null.
 */
#include "scene/scene_point.hpp"

#include "scene/scene.hpp"

ScenePoint::ScenePoint(Scene* owner) {
    owner->registerRecord(this, RecordKind::Point);
}

ScenePoint::ScenePoint(float x, float y, float z, Scene* owner) : world{x, y, z} {
    owner->registerRecord(this, RecordKind::Point);
}
