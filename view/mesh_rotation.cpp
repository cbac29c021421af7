#include "view/mesh_rotation.hpp"

#include "scene/mesh.hpp"
#include "scene/scene_point.hpp"
#include "view/angle_tables.hpp"

// Z by c, then X by a, then Y by b, in double; only the stored results round.
void rotatePoint(ScenePoint& point, const MeshRotation& r) {
    const double x = point.local.x;
    const double y = point.local.y;
    const double z = point.local.z;
    const double x1 = x * r.cosC - y * r.sinC;
    const double y1 = y * r.cosC + x * r.sinC;
    const double y2 = y1 * r.cosA - z * r.sinA;
    const double z1 = z * r.cosA + y1 * r.sinA;
    const double x2 = z1 * r.sinB + x1 * r.cosB;
    const double z2 = z1 * r.cosB - x1 * r.sinB;
    point.local = {static_cast<float>(x2), static_cast<float>(y2), static_cast<float>(z2)};
    point.updateWorld();
}

// Turns add up from call to call: each one starts from what the last one left.
void rotateMesh(Mesh& mesh, std::int32_t a, std::int32_t b, std::int32_t c) {
    a %= 360;
    b %= 360;
    c %= 360;
    MeshRotation& r = *mesh.rotation;
    r = {sinDeg(a), cosDeg(a), sinDeg(b), cosDeg(b), sinDeg(c), cosDeg(c)};
    rotatePoint(*mesh.centroid, r);
    for (mesh.cursor = 0; mesh.cursor < mesh.vertexCount; ++mesh.cursor) {
        rotatePoint(*mesh.vertices[mesh.cursor], r);
    }
    for (mesh.cursor = 0; mesh.cursor < mesh.normalCount; ++mesh.cursor) {
        rotatePoint(*mesh.normals[mesh.cursor], r);
    }
}
