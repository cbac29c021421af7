// Drawing from far to near: meshes by the depth of their centroids, faces by
// their mean depth; a face that faces away from the eye or reaches onto or
// behind the eye plane is dropped, the rest go to the drawing path of their
// shade mode.
#pragma once

#include "scene/mesh.hpp"
#include "scene/vec3.hpp"

#include <cstdint>

struct OrderScratch;
struct RenderTarget;
struct Scene;

// A face's state after testFaces.
namespace face_state {
inline constexpr std::uint8_t visible = 1; // faces the eye, wholly in front of it
inline constexpr std::uint8_t wire = 2;    // visible and drawn as a wire-frame
} // namespace face_state

void drawScene(Scene& scene, RenderTarget& target);

// The stages, in the order drawScene and drawMesh run them.
// The meshes far to near, into the scene's order scratch.
void orderMeshes(Scene& scene);
// Every face's state as seen from the eye; the visible faces, and unless the
// mesh is all wire-frame their depth steps, into the mesh's frame columns.
void testFaces(Mesh& mesh, const Vec3& eye);
// The visible faces far to near, when any of them is filled: the wire-frame's
// lines go in face order.
void orderFaces(Mesh& mesh, OrderScratch& scratch);
// The faces found visible, each by its shade mode: the filled modes far to
// near, the wire-frame every shared edge once. Every line of a pass writes the
// same pixel value, so the picture does not depend on the order of its lines.
void drawFaces(Mesh& mesh, const Scene& scene, RenderTarget& target, std::uint32_t pixel);
void drawMesh(Mesh& mesh, Scene& scene, RenderTarget& target, std::uint32_t pixel);

// (c + b + a) view depths times the float nearest one third.
double meanDepth(const Mesh& mesh, std::int32_t face);
bool isVisible(const Mesh& mesh, std::int32_t face, const Vec3& eye);
// One face by itself: the visibility test, then drawVisibleFace.
void drawFace(Mesh& mesh, std::int32_t face, const Scene& scene, RenderTarget& target,
              std::uint32_t pixel);
void drawVisibleFace(Mesh& mesh, std::int32_t face, const Scene& scene, RenderTarget& target,
                     std::uint32_t pixel);
// Edges a-b, b-c, c-a, each tested and drawn by itself.
void drawWireFace(const Mesh& mesh, std::int32_t face, RenderTarget& target, std::uint32_t pixel);
// The per-vertex mode's hook: the mode exists, a point renderer does not.
void drawVertices(const Mesh& mesh, std::int32_t value);

// The edges drawFaces draws for the wire faces that testFaces found visible
// (after testFaces: it reads the faces' state and the list of visible ones),
// each as visit(from, to) with two vertex numbers: every edge of such a face
// except one it shares with an earlier face that draws it too. Both would
// draw the same pixels, since a line's pixels do not depend on its direction,
// and the first visible wire face of each chain of faces draws it.
template <class Visit>
void forEachDrawnEdge(const Mesh& mesh, Visit visit) {
    const std::uint8_t* const state = mesh.frame.state.data();
    const Face* const corners = mesh.faces.corners.data();
    const EdgeNeighbours* const neighbours = mesh.faces.neighbours.data();
    const auto drawnBefore = [state](std::int32_t earlier) {
        return earlier >= 0 && (state[earlier] & face_state::wire) != 0;
    };
    // Only the visible faces, in face order as testFaces listed them: the
    // others would each cost a branch that follows no pattern. The count is
    // read once, since the visits' stores into the frame could otherwise be
    // taken to change it.
    const std::int32_t* const visible = mesh.frame.visible.data();
    const std::int32_t visibleCount = mesh.frame.visibleCount;
    for (std::int32_t i = 0; i < visibleCount; ++i) {
        const std::int32_t f = visible[i];
        if ((state[f] & face_state::wire) == 0) {
            continue;
        }
        const Face c = corners[f];
        const EdgeNeighbours n = neighbours[f];
        if (!drawnBefore(n.edge[0])) {
            visit(c.a, c.b);
        }
        if (!drawnBefore(n.edge[1])) {
            visit(c.b, c.c);
        }
        if (!drawnBefore(n.edge[2])) {
            visit(c.c, c.a);
        }
    }
}
