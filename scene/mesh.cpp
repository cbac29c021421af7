/*
 * Fills a mesh's columns one vertex or face at a time and keeps their lengths in step with
 * vertexCount and faceCount. The texture and normal columns stay empty until first needed, after
 * which appending a vertex extends them too. Writing positions, normals or face modes also updates
 * the finite flags and facesShareMode, which these single writes turn from true to false but not
 * back.
 */
#include "scene/mesh.hpp"

#include "scene/scene.hpp"
#include "scene/scene_point.hpp"
#include "scene/truncate.hpp"

#include <algorithm>
#include <cmath>

namespace {
// A count read from a file reserves at most this much at once; a larger mesh
// grows on from there, so that a hostile count cannot make one huge block.
constexpr std::int32_t kLargestReservation = std::int32_t{1} << 20;

// A negative count reserves nothing and 3000000 reserves 1048576; the announced count itself is
// not changed.
std::int32_t reservation(std::int32_t announced) {
    return std::clamp(announced, 0, kLargestReservation);
}

bool isFinite(const Vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Being a template, it takes the const columns of reservedBytes as well as the mutable ones of
// trimStorage. A column missing from this list would be neither trimmed nor counted.
template <class Vertices, class Visit>
void forEachVertexColumn(Vertices& v, Visit visit) {
    visit(v.x);
    visit(v.y);
    visit(v.z);
    visit(v.viewZ);
    visit(v.screen);
    visit(v.normalX);
    visit(v.normalY);
    visit(v.normalZ);
    visit(v.intensity);
    visit(v.u);
    visit(v.v);
}

template <class Faces, class Visit>
void forEachFaceColumn(Faces& f, Visit visit) {
    visit(f.corners);
    visit(f.normalX);
    visit(f.normalY);
    visit(f.normalZ);
    visit(f.mode);
    visit(f.neighbours);
}

template <class FrameFaces, class Visit>
void forEachFrameColumn(FrameFaces& f, Visit visit) {
    visit(f.state);
    visit(f.visible);
    visit(f.depthStep);
    visit(f.farToNear);
}
} // namespace

Mesh::Mesh(Scene* owner) {
    owner->registerRecord(this, RecordKind::Mesh);
    centroid = owner->place<ScenePoint>();
}

void Mesh::reserve(std::int32_t vertexTotal, std::int32_t faceTotal) {
    const std::int32_t v = reservation(vertexTotal);
    const std::int32_t f = reservation(faceTotal);
    // u and v are only kept for a mapped mesh and reserve nothing here.
    vertices.x.reserve(v);
    vertices.y.reserve(v);
    vertices.z.reserve(v);
    vertices.viewZ.reserve(v);
    vertices.screen.reserve(v);
    vertices.intensity.reserve(v);
    forEachFaceColumn(faces, [f](auto& column) { column.reserve(f); });
}

std::int32_t Mesh::appendVertex(float x, float y, float z) {
    vertices.x.push_back(x);
    vertices.y.push_back(y);
    vertices.z.push_back(z);
    vertices.viewZ.push_back(0.0f);
    vertices.screen.push_back({});
    vertices.intensity.push_back(0);
    // u is empty until the first setUV; from then on both columns must grow here, or setUV would
    // index past their end.
    if (!vertices.u.empty()) {
        vertices.u.push_back(0);
        vertices.v.push_back(0);
    }
    if (vertexNormalsBuilt) {
        vertices.normalX.push_back(0.0f);
        vertices.normalY.push_back(0.0f);
        vertices.normalZ.push_back(0.0f);
    }
    finite.positions = finite.positions && isFinite({x, y, z});
    return vertexCount++;
}

void Mesh::setPosition(std::int32_t vertex, const Vec3& p) {
    vertices.x[vertex] = p.x;
    vertices.y[vertex] = p.y;
    vertices.z[vertex] = p.z;
    finite.positions = finite.positions && isFinite(p);
}

void Mesh::setVertexNormal(std::int32_t vertex, const Vec3& n) {
    // buildVertexNormals stores its results through this method, so it sets vertexNormalsBuilt
    // before doing so; otherwise the two would call each other without end.
    ensureVertexNormals();
    vertices.normalX[vertex] = n.x;
    vertices.normalY[vertex] = n.y;
    vertices.normalZ[vertex] = n.z;
    finite.vertexNormals = finite.vertexNormals && isFinite(n);
}

void Mesh::addFace(std::int32_t i, std::int32_t j, std::int32_t k) {
    // The new face is smooth, so the flag survives only if there is no face yet or the first is
    // smooth too. faceCount must still be the old count here.
    facesShareMode = facesShareMode && (faceCount == 0 || faces.mode[0] == shade::smooth);
    faces.corners.push_back({i, j, k});
    const Vec3 n = unitNormal(position(i), position(j), position(k));
    faces.normalX.push_back(n.x);
    faces.normalY.push_back(n.y);
    faces.normalZ.push_back(n.z);
    faces.mode.push_back(shade::smooth);
    faces.neighbours.push_back({});
    finite.faceNormals = finite.faceNormals && isFinite(n);
    ++faceCount;
}

namespace {
// A texture coordinate as a 16-bit fraction: values past 1 wrap to their
// fractional part, 1.0 itself stays 65536.
std::int32_t uvFraction(float value) {
    // The sign is dropped before wrapping: -0.25 and 1.25 both end as 0.25 * 65536 = 16384, while
    // 2.0 wraps to 0.
    double a = std::fabs(double{value});
    if (a > 1.0) {
        a -= std::trunc(a);
    }
    return truncToInt32(a * 65536.0 + 0.5);
}
} // namespace

void Mesh::setUV(std::int32_t vertex, float uValue, float vValue) {
    if (vertices.u.empty()) {
        vertices.u.assign(vertexCount, 0);
        vertices.v.assign(vertexCount, 0);
    }
    vertices.u[vertex] = uvFraction(uValue);
    vertices.v[vertex] = uvFraction(vValue);
}

void Mesh::setFaceMode(std::int32_t face, ShadeMode m) {
    // The comparison is with this face's own old mode. With two smooth faces, giving one another
    // mode clears the flag, and giving smooth back leaves it cleared until setMode runs.
    facesShareMode = facesShareMode && (faceCount == 1 || m == faces.mode[face]);
    faces.mode[face] = m;
}

void Mesh::trimStorage() {
    forEachVertexColumn(vertices, [](auto& column) { column.shrinkToFit(); });
    forEachFaceColumn(faces, [](auto& column) { column.shrinkToFit(); });
}

std::size_t Mesh::reservedBytes() const {
    std::size_t bytes = 0;
    auto add = [&bytes](const auto& column) { bytes += column.reservedBytes(); };
    forEachVertexColumn(vertices, add);
    forEachFaceColumn(faces, add);
    forEachFrameColumn(frame, add);
    return bytes;
}
