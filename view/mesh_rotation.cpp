#include "view/mesh_rotation.hpp"

#include "scene/mesh.hpp"
#include "scene/scene_point.hpp"
#include "view/angle_tables.hpp"

namespace {
// Z by c, then X by a, then Y by b, in double; only the stored results round.
struct Turned {
    float x, y, z;
};

inline Turned turned(const MeshRotation& r, double x, double y, double z) {
    const double x1 = x * r.cosC - y * r.sinC;
    const double y1 = y * r.cosC + x * r.sinC;
    const double y2 = y1 * r.cosA - z * r.sinA;
    const double z1 = z * r.cosA + y1 * r.sinA;
    const double x2 = z1 * r.sinB + x1 * r.cosB;
    const double z2 = z1 * r.cosB - x1 * r.sinB;
    return {static_cast<float>(x2), static_cast<float>(y2), static_cast<float>(z2)};
}

// Not finite, tested so that the loops below still vectorise: inf - inf and
// NaN - NaN are NaN, which compares unequal to everything. The loops gather
// these in an int, which vectorises where a bool does not.
inline int notFinite(float v) {
    return v - v != 0.0f;
}

// The rotation comes by value: the stores into the columns, floats like its
// sines and cosines, could otherwise change it for all the compiler knows.
void turnAll(const MeshRotation r, float* xs, float* ys, float* zs, std::int32_t count,
             bool& finite) {
    int bad = 0;
    for (std::int32_t i = 0; i < count; ++i) {
        const Turned t = turned(r, xs[i], ys[i], zs[i]);
        xs[i] = t.x;
        ys[i] = t.y;
        zs[i] = t.z;
        bad |= notFinite(t.x) | notFinite(t.y) | notFinite(t.z);
    }
    finite = bad == 0;
}

// With a = c = 0 the tables hold exactly 0 and 1, and the turns about Z and X
// return every finite coordinate as it was (up to the sign of a zero, which
// no later step can tell apart): only the turn about Y is left to do, on x
// and z. y is not even read.
void turnAboutVertical(const MeshRotation& r, float* xs, float* zs, std::int32_t count,
                       bool& finite) {
    const double sinB = r.sinB;
    const double cosB = r.cosB;
    int bad = 0;
    for (std::int32_t i = 0; i < count; ++i) {
        const double x = xs[i];
        const double z = zs[i];
        const auto x2 = static_cast<float>(z * sinB + x * cosB);
        const auto z2 = static_cast<float>(z * cosB - x * sinB);
        xs[i] = x2;
        zs[i] = z2;
        bad |= notFinite(x2) | notFinite(z2);
    }
    finite = bad == 0;
}

bool turnsAboutVerticalOnly(const MeshRotation& r) {
    return r.sinA == 0.0f && r.cosA == 1.0f && r.sinC == 0.0f && r.cosC == 1.0f;
}

// A column group keeps to the short turn only while all its values are finite.
void turnColumns(const MeshRotation& r, float* xs, float* ys, float* zs, std::int32_t count,
                 bool& finite) {
    if (finite && turnsAboutVerticalOnly(r)) {
        turnAboutVertical(r, xs, zs, count, finite);
    } else {
        bool stillFinite = false;
        turnAll(r, xs, ys, zs, count, stillFinite);
        finite = finite && stillFinite;
    }
}
} // namespace

void rotatePoint(ScenePoint& point, const MeshRotation& r) {
    const Turned t = turned(r, point.world.x, point.world.y, point.world.z);
    point.world = {t.x, t.y, t.z};
}

void rotateMesh(Mesh& mesh, std::int32_t a, std::int32_t b, std::int32_t c) {
    buildAngleTables();
    a %= 360;
    b %= 360;
    c %= 360;
    const MeshRotation r{sinDeg(a), cosDeg(a), sinDeg(b), cosDeg(b), sinDeg(c), cosDeg(c)};
    mesh.rotation = r;
    rotatePoint(*mesh.centroid, r);
    Mesh::Vertices& v = mesh.vertices;
    turnColumns(r, v.x.data(), v.y.data(), v.z.data(), mesh.vertexCount, mesh.finite.positions);
    Mesh::Faces& f = mesh.faces;
    turnColumns(r, f.normalX.data(), f.normalY.data(), f.normalZ.data(), mesh.faceCount,
                mesh.finite.faceNormals);
    if (mesh.vertexNormalsBuilt) {
        turnColumns(r, v.normalX.data(), v.normalY.data(), v.normalZ.data(), mesh.vertexCount,
                    mesh.finite.vertexNormals);
    }
}
