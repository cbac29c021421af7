// What drawing needs beyond vertices and faces, worked out once per load:
// face normals, vertex normals, the centroid and one shade mode per mesh.
// Sums, products and roots are carried in double; results are stored as floats.
#include "scene/face.hpp"
#include "scene/mesh.hpp"
#include "scene/scene_point.hpp"

// Unit normal (c - a) x (b - a) of the local triples.
void Face::computeNormal() {
    const double e1x = double{b->local.x} - a->local.x;
    const double e1y = double{b->local.y} - a->local.y;
    const double e1z = double{b->local.z} - a->local.z;
    const double e2x = double{c->local.x} - a->local.x;
    const double e2y = double{c->local.y} - a->local.y;
    const double e2z = double{c->local.z} - a->local.z;
    const double nx = e1z * e2y - e1y * e2z;
    const double ny = e1x * e2z - e1z * e2x;
    const double nz = e1y * e2x - e1x * e2y;
    // A face of zero area gets a NaN normal and never faces the eye.
    const Vec3 unit = unitVector(nx, ny, nz);
    normal->setCoords(unit.x, unit.y, unit.z);
}

void Face::addNormalToVertices() {
    const Vec3 n = normal->local;
    a->addNormal(n.x, n.y, n.z);
    b->addNormal(n.x, n.y, n.z);
    c->addNormal(n.x, n.y, n.z);
}

void ScenePoint::addNormal(float x, float y, float z) {
    normalSum = {normalSum.x + x, normalSum.y + y, normalSum.z + z};
    faceCount += 1;
}

void ScenePoint::averageNormal() {
    if (faceCount <= 0) {
        return;
    }
    const double ax = double{normalSum.x} / faceCount;
    const double ay = double{normalSum.y} / faceCount;
    const double az = double{normalSum.z} / faceCount;
    normalSum = unitVector(ax, ay, az);
}

void Mesh::setMode(ShadeMode m) {
    drawMode = m;
    for (std::int32_t i = 0; i < faceCount; ++i) {
        faces[i]->setShadeMode(m);
    }
}

void Mesh::buildVertexNormals() {
    for (std::int32_t i = 0; i < faceCount; ++i) {
        faces[i]->addNormalToVertices();
    }
    for (std::int32_t i = 0; i < vertexCount; ++i) {
        vertices[i]->averageNormal();
    }
    for (std::int32_t i = 0; i < vertexCount; ++i) {
        ScenePoint* vertex = vertices[i];
        if (vertex->faceCount != 0) {
            appendNormal(vertex->normalSum.x, vertex->normalSum.y, vertex->normalSum.z);
            vertex->normalPoint = normals[normalCount - 1];
        }
    }
}

// Mean of the vertices' world triples; a mesh without vertices gets NaN.
void Mesh::computeCentroid() {
    double sx = 0.0;
    double sy = 0.0;
    double sz = 0.0;
    for (std::int32_t i = 0; i < vertexCount; ++i) {
        sx += vertices[i]->world.x;
        sy += vertices[i]->world.y;
        sz += vertices[i]->world.z;
    }
    const double n = static_cast<float>(vertexCount);
    centroid->setCoords(static_cast<float>(sx / n), static_cast<float>(sy / n),
                        static_cast<float>(sz / n));
}
