// Lights are points: each one's direction is taken from the lit vertex, so
// even a face lit with its own normal can vary in intensity across its corners.
#include "view/lighting.hpp"

#include "raster/span_setup.hpp"
#include "scene/mesh.hpp"
#include "scene/scene.hpp"
#include "scene/scene_point.hpp"
#include "scene/shade_mode.hpp"
#include "scene/truncate.hpp"

namespace {
constexpr float kAmbient = 0.2f;
constexpr double kFullLight = 1.0;
constexpr double kIntensityScale = 255.0;

SpanVertex spanVertex(const Mesh& mesh, std::int32_t vertex, std::int32_t intensity) {
    const ScreenPosition s = mesh.vertices.screen[vertex];
    return {s.x, s.y, intensity};
}

SpanVertex spanVertex(const Mesh& mesh, std::int32_t vertex) {
    return spanVertex(mesh, vertex, mesh.vertices.intensity[vertex]);
}

// Mode 6 lights every corner with the face's own normal; the other smooth
// modes use the vertex's averaged normal.
Vec3 smoothNormal(const Mesh& mesh, std::int32_t face, std::int32_t vertex) {
    return mesh.faces.mode[face] == shade::smoothFaceNormal ? mesh.faceNormal(face)
                                                            : mesh.vertexNormal(vertex);
}
} // namespace

// A light exactly on the vertex gives a zero-length direction whose NaN
// cosine fails the test and adds nothing, as does a light level with or
// behind the surface.
float lightSum(const Scene& scene, const Vec3& vertex, const Vec3& normal) {
    float sum = 0.0f;
    for (const ScenePoint* light : scene.lights) {
        const Vec3 direction = unitVector(difference(light->world, vertex));
        const double cosine = dot(normal, direction);
        if (cosine > 0.0) {
            sum = static_cast<float>(sum + cosine);
        }
    }
    return sum;
}

std::int32_t intensityFromSum(float sum) {
    double light = double{sum} + kAmbient;
    if (light > kFullLight) {
        light = kFullLight;
    }
    return truncToInt32(light * kIntensityScale);
}

// Every corner carries the face's one intensity.
void lightFlat(const Mesh& mesh, std::int32_t face, const Scene& scene, RenderTarget& target) {
    const Face& corners = mesh.faces.corners[face];
    const std::int32_t intensity =
        intensityFromSum(lightSum(scene, mesh.position(corners.a), mesh.faceNormal(face)));
    prepareFlatSpans(target, spanVertex(mesh, corners.a, intensity),
                     spanVertex(mesh, corners.b, intensity),
                     spanVertex(mesh, corners.c, intensity));
}

// Shared vertices are relit for every face drawn with them, just before that
// face is filled: in mode 6 their intensity depends on the face.
void lightSmooth(Mesh& mesh, std::int32_t face, const Scene& scene, RenderTarget& target) {
    mesh.ensureVertexNormals();
    const Face& corners = mesh.faces.corners[face];
    for (std::int32_t vertex : {corners.a, corners.b, corners.c}) {
        mesh.vertices.intensity[vertex] = intensityFromSum(
            lightSum(scene, mesh.position(vertex), smoothNormal(mesh, face, vertex)));
    }
    prepareSmoothSpans(target, spanVertex(mesh, corners.a), spanVertex(mesh, corners.b),
                       spanVertex(mesh, corners.c));
}
