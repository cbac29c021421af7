/*
 * Registers a triangle with its scene and has its corners and a scene-placed normal point set
 * before computeNormal is called.
 */
#include "scene/face.hpp"

#include "scene/scene.hpp"
#include "scene/scene_point.hpp"

Face::Face(ScenePoint* va, ScenePoint* vb, ScenePoint* vc, std::int32_t faceFlag, Scene* owner)
    : scene(owner) {
    owner->registerRecord(this, RecordKind::Face);
    normal = nullptr;
    a = va;
    b = vb;
    c = vc;
    normal = owner->place<ScenePoint>();
    computeNormal();
    shadeMode = shade::smooth;
    flag = faceFlag;
}
