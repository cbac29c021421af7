#include "scene/camera.hpp"

#include "scene/scene.hpp"
#include "scene/scene_point.hpp"
#include "view/camera_view.hpp"

Camera::Camera(float px, float py, float pz, float tx, float ty, float tz, Scene* owner)
    : scene(owner) {
    owner->registerRecord(this, RecordKind::Camera);
    position = owner->place<ScenePoint>(px, py, pz);
    target = owner->place<ScenePoint>(tx, ty, tz);
    computeBasis(*this);
}
