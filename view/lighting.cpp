// Lights are points: each one's direction is taken from the lit vertex, so
// even a face lit with its own normal can vary in intensity across its corners.
#include "view/lighting.hpp"

#include "raster/triangle_fill.hpp"
#include "scene/face.hpp"
#include "scene/scene.hpp"
#include "scene/scene_point.hpp"
#include "scene/shade_mode.hpp"
#include "scene/truncate.hpp"
#include "view/camera_view.hpp"

namespace {
constexpr float kAmbient = 0.2f;
constexpr double kFullLight = 1.0;
constexpr double kIntensityScale = 255.0;

// Mode 6 lights every corner with the face's own normal; the other smooth
// modes use the vertex's averaged normal.
const ScenePoint& smoothNormal(const Face& face, const ScenePoint& vertex) {
    return face.shadeMode == shade::smoothFaceNormal ? *face.normal : *vertex.normalPoint;
}

void lightVertex(const Face& face, ScenePoint& vertex) {
    vertex.intensity = intensityFromSum(lightSum(vertex, smoothNormal(face, vertex)));
}
} // namespace

// The scratch point carries each light's direction. A light exactly on the
// vertex gives a zero-length direction whose NaN cosine fails the test and
// adds nothing, as does a light level with or behind the surface.
float lightSum(const ScenePoint& vertex, const ScenePoint& normal) {
    const Scene& scene = *vertex.scene;
    ScenePoint& direction = *scene.work;
    float sum = 0.0f;
    for (std::int32_t i = 0; i < scene.lightCount; ++i) {
        setWorkDiff(*scene.lights[i], vertex);
        normalize(direction);
        const double cosine = dotWorld(normal, direction);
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

// One light direction, taken at the first vertex, stands for the whole face.
void lightFlat(Face& face) {
    fillFlatFace(face, intensityFromSum(lightSum(*face.a, *face.normal)));
}

// Shared vertices are relit for every face drawn with them, just before that
// face is filled: in mode 6 their intensity depends on the face.
void lightSmooth(Face& face) {
    lightVertex(face, *face.a);
    lightVertex(face, *face.b);
    lightVertex(face, *face.c);
    fillSmoothFace(face);
}
