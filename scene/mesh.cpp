#include "scene/mesh.hpp"

#include "scene/face.hpp"
#include "scene/record_array.hpp"
#include "scene/scene.hpp"
#include "scene/scene_point.hpp"
#include "view/mesh_rotation.hpp"

Mesh::Mesh(float x, float y, float z, Scene* owner) : scene(owner) {
    owner->registerRecord(this, RecordKind::Mesh);
    position = owner->place<ScenePoint>(x, y, z);
    centroid = owner->place<ScenePoint>();
    vertexCount = 0;
    normalCount = 0;
    faceCount = 0;
    shadeMode = shade::smooth;
    drawMode = shade::smooth;
    vertices = newRecordArray<ScenePoint>();
    normals = newRecordArray<ScenePoint>();
    faces = newRecordArray<Face>();
    rotation = new MeshRotation;
}

ScenePoint* Mesh::appendVertex(float x, float y, float z) {
    auto* p = scene->place<ScenePoint>(x, y, z);
    p->attachToCenter(*position);
    appendRecord(vertices, vertexCount, p);
    return p;
}

void Mesh::appendNormal(float x, float y, float z) {
    auto* p = scene->place<ScenePoint>(x, y, z);
    p->attachToCenter(*position);
    appendRecord(normals, normalCount, p);
}

void Mesh::appendNormalPoint(ScenePoint* p) {
    if (!growRecordArray(normals, normalCount)) {
        return;
    }
    p->attachToCenter(*position);
    normals[normalCount++] = p;
}

void Mesh::appendFace(Face* f) {
    f->scene = scene;
    if (appendRecord(faces, faceCount, f)) {
        appendNormalPoint(f->normal);
    }
}

void Mesh::addFace(std::int32_t i, std::int32_t j, std::int32_t k, std::int32_t flag) {
    appendFace(scene->place<Face>(vertices[i], vertices[j], vertices[k], flag));
}

void Mesh::releaseArrays() {
    freeRecordArray(normals);
    freeRecordArray(faces);
    freeRecordArray(vertices);
    delete rotation;
    rotation = nullptr;
}
