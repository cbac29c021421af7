// A triangle mesh: its vertices, faces and normals, all placed on its position.
#pragma once

#include "scene/shade_mode.hpp"

#include <cstdint>

struct Face;
struct MeshRotation;
struct Scene;
struct ScenePoint;

struct Mesh {
    MeshRotation* rotation = nullptr; // owned; the current turn's sines and cosines
    ShadeMode drawMode = shade::smooth;
    Scene* scene = nullptr;
    ScenePoint* position = nullptr;
    ScenePoint** vertices = nullptr; // file order
    ScenePoint** normals = nullptr;  // face normals in face order, then vertex normals
    ScenePoint* centroid = nullptr;
    Face** faces = nullptr; // file order, then kept in depth order between frames
    std::int32_t vertexCount = 0;
    std::int32_t normalCount = 0;
    std::int32_t faceCount = 0;
    std::int32_t cursor = 0; // loop index of the mesh's own loops
    ShadeMode shadeMode = shade::smooth;

    Mesh(float x, float y, float z, Scene* owner);
    ~Mesh() { releaseArrays(); }
    Mesh(const Mesh&) = delete;
    Mesh& operator=(const Mesh&) = delete;

    ScenePoint* appendVertex(float x, float y, float z);
    void appendNormal(float x, float y, float z);
    void appendNormalPoint(ScenePoint* p);
    void appendFace(Face* f);
    // i, j, k must index existing vertices; the caller checks them.
    void addFace(std::int32_t i, std::int32_t j, std::int32_t k, std::int32_t flag);
    void releaseArrays();

    void setMode(ShadeMode m);
    void buildVertexNormals();
    void computeCentroid();
};
