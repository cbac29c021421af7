// What drawing needs beyond vertices and faces, worked out once per load:
// face normals, vertex normals, the centroid, one shade mode for the mesh and
// its faces, and the faces that share each edge. Sums, products and roots are
// carried in double; results are stored as floats.
#include "scene/mesh.hpp"
#include "scene/scene_point.hpp"

#include <algorithm>
#include <cmath>

Vec3 unitNormal(const Vec3& a, const Vec3& b, const Vec3& c) {
    const Vec3d n = areaNormal(a, b, c);
    return unitVector(n.x, n.y, n.z);
}

void Mesh::setMode(ShadeMode m) {
    drawMode = m;
    for (ShadeMode& mode : faces.mode) {
        mode = m;
    }
    facesShareMode = true;
}

// Each vertex sums, in float, the normal of every face that names it, once
// per naming; the sum's mean, made a unit vector, is its normal. A vertex
// whose normals cancel gets NaN, one that no face names keeps (0, 0, 0).
void Mesh::buildVertexNormals() {
    vertices.normalX.assign(vertexCount, 0.0f);
    vertices.normalY.assign(vertexCount, 0.0f);
    vertices.normalZ.assign(vertexCount, 0.0f);
    vertexNormalsBuilt = true;
    finite.vertexNormals = true;
    Column<std::int32_t> namings;
    namings.assign(vertexCount, 0);
    for (std::int32_t f = 0; f < faceCount; ++f) {
        const Face& face = faces.corners[f];
        const Vec3 n = faceNormal(f);
        for (std::int32_t v : {face.a, face.b, face.c}) {
            vertices.normalX[v] += n.x;
            vertices.normalY[v] += n.y;
            vertices.normalZ[v] += n.z;
            namings[v] += 1;
        }
    }
    for (std::int32_t v = 0; v < vertexCount; ++v) {
        if (namings[v] > 0) {
            const Vec3 sum = vertexNormal(v);
            setVertexNormal(v, unitVector(double{sum.x} / namings[v], double{sum.y} / namings[v],
                                          double{sum.z} / namings[v]));
        }
    }
}

// Mean of the vertices in double; a mesh without vertices gets NaN.
void Mesh::computeCentroid() {
    double sx = 0.0;
    double sy = 0.0;
    double sz = 0.0;
    for (std::int32_t v = 0; v < vertexCount; ++v) {
        sx += vertices.x[v];
        sy += vertices.y[v];
        sz += vertices.z[v];
    }
    const double n = static_cast<float>(vertexCount);
    centroid->setCoords(static_cast<float>(sx / n), static_cast<float>(sy / n),
                        static_cast<float>(sz / n));
}

namespace {
// One edge of one face, filed under the lower of its two vertex numbers.
struct FiledEdge {
    std::int32_t higher;
    std::int32_t face;
    std::int32_t edge;
};

std::int32_t edgeStart(const Face& face, int edge) {
    return edge == 0 ? face.a : edge == 1 ? face.b : face.c;
}
std::int32_t edgeEnd(const Face& face, int edge) {
    return edge == 0 ? face.b : edge == 1 ? face.c : face.a;
}
} // namespace

// The edges are filed by their lower vertex, in face order, so that the faces
// sharing an edge meet in one short list and each finds the one before it.
void Mesh::linkSharedEdges() {
    Column<std::int32_t> firstEdge;
    firstEdge.assign(vertexCount + 1, 0);
    for (const Face& face : faces.corners) {
        for (int e = 0; e < 3; ++e) {
            firstEdge[std::min(edgeStart(face, e), edgeEnd(face, e)) + 1] += 1;
        }
    }
    for (std::int32_t v = 0; v < vertexCount; ++v) {
        firstEdge[v + 1] += firstEdge[v];
    }
    Column<FiledEdge> filed;
    filed.resize(3 * faceCount);
    Column<std::int32_t> next;
    next.resize(vertexCount);
    for (std::int32_t v = 0; v < vertexCount; ++v) {
        next[v] = firstEdge[v];
    }
    for (std::int32_t f = 0; f < faceCount; ++f) {
        const Face& face = faces.corners[f];
        for (int e = 0; e < 3; ++e) {
            const std::int32_t from = edgeStart(face, e);
            const std::int32_t to = edgeEnd(face, e);
            filed[next[std::min(from, to)]++] = {std::max(from, to), f, e};
        }
    }
    for (std::int32_t v = 0; v < vertexCount; ++v) {
        const std::int32_t begin = firstEdge[v];
        for (std::int32_t i = begin; i < firstEdge[v + 1]; ++i) {
            for (std::int32_t j = i - 1; j >= begin; --j) {
                if (filed[j].higher == filed[i].higher) {
                    faces.neighbours[filed[i].face].edge[filed[i].edge] = filed[j].face;
                    break;
                }
            }
        }
    }
}
