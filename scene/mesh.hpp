// A triangle mesh in structure-of-arrays form: each property of its vertices
// and of its faces is a column of its own, indexed by vertex or face number
// in file order, so that the frame pass walks each one in a tight loop.
//
// Every mesh lies on the scene origin: its vertices' coordinates are scene
// coordinates, and it turns about axes through the origin.
#pragma once

#include "scene/column.hpp"
#include "scene/shade_mode.hpp"
#include "scene/vec3.hpp"

#include <cstdint>

struct Scene;
struct ScenePoint;

// Sines and cosines of a turn's three angles: a about X, b about Y, c about Z.
struct MeshRotation {
    float sinA = 0.0f;
    float cosA = 1.0f;
    float sinB = 0.0f;
    float cosB = 1.0f;
    float sinC = 0.0f;
    float cosC = 1.0f;
};

// A triangle: the numbers of its three vertices.
struct Face {
    std::int32_t a = 0;
    std::int32_t b = 0;
    std::int32_t c = 0;
};

// For each edge of a face (a-b, b-c, c-a), the nearest earlier face with the
// same two vertices, or -1: the faces that share an edge form a chain by it.
struct EdgeNeighbours {
    std::int32_t edge[3] = {-1, -1, -1};
};

struct ScreenPosition {
    std::int32_t x = 0;
    std::int32_t y = 0;
};

// The unit normal (c - a) x (b - a) of a triangle, worked out in double; a
// triangle of zero area gets NaN in every component.
Vec3 unitNormal(const Vec3& a, const Vec3& b, const Vec3& c);

struct Mesh {
    ShadeMode drawMode = shade::smooth;  // what the whole mesh does; 1 draws no face
    ShadeMode shadeMode = shade::smooth; // the mode the reader resolved
    ScenePoint* centroid = nullptr;      // mean of the vertices, turned with them
    MeshRotation rotation;               // the last turn's sines and cosines
    std::int32_t vertexCount = 0;
    std::int32_t faceCount = 0;

    struct Vertices {
        Column<float> x, y, z; // turned in place every frame
        Column<float> viewZ;   // depth in camera space
        Column<ScreenPosition> screen;
        // Unit mean of the normals of the faces that name the vertex, turned
        // with the mesh; (0, 0, 0) for a vertex no face names. Only the smooth
        // modes' lighting reads them, and it writes no pixel: they are worked
        // out when a smooth face first asks for them (buildVertexNormals),
        // from the face normals as they stand then, and turned from then on.
        Column<float> normalX, normalY, normalZ;
        Column<std::int32_t> intensity; // light 0..255 of the smooth modes
        Column<std::int32_t> u, v;      // texture coordinates; a mapped mesh only
    } vertices;

    struct Faces {
        Column<Face> corners;
        Column<float> normalX, normalY, normalZ; // unit normals, turned with the mesh
        Column<ShadeMode> mode;                  // written through setMode and setFaceMode
        Column<EdgeNeighbours> neighbours;       // linked once the mesh is complete
    } faces;
    // Every face has the mode of the first, as setMode leaves them: a frame
    // pass then need not read the mode column.
    bool facesShareMode = true;

    // What a frame pass works out about the faces: whether each faces the
    // eye wholly in front of it, the ones that do with their depth steps, and
    // those in far-to-near order.
    struct FrameFaces {
        Column<std::uint8_t> state;     // per face
        Column<std::int32_t> visible;   // the visible faces, in face order
        Column<std::int32_t> depthStep; // of each of them
        Column<std::int32_t> farToNear; // the visible faces, far to near
        std::int32_t visibleCount = 0;
        std::int32_t lowestStep = 0; // the range of their steps
        std::int32_t highestStep = 0;
        bool anyFilled = false; // some visible face is in a filled mode
    } frame;

    bool vertexNormalsBuilt = false;
    // Whether every value of the vertex positions, of the face normals and of
    // the vertex normals is finite: a turn about the vertical axis alone may
    // then skip the other two axes, whose steps change no finite value.
    struct FiniteColumns {
        bool positions = true;
        bool faceNormals = true;
        bool vertexNormals = true;
    } finite;

    explicit Mesh(Scene* owner);
    Mesh(const Mesh&) = delete;
    Mesh& operator=(const Mesh&) = delete;

    // Room for what the file announces, up to a bound a hostile count cannot pass.
    void reserve(std::int32_t vertices, std::int32_t faces);
    // The new vertex's number.
    std::int32_t appendVertex(float x, float y, float z);
    // i, j, k must be vertex numbers; the face's unit normal is worked out at once.
    void addFace(std::int32_t i, std::int32_t j, std::int32_t k);
    void setUV(std::int32_t vertex, float u, float v);

    Vec3 position(std::int32_t vertex) const {
        return {vertices.x[vertex], vertices.y[vertex], vertices.z[vertex]};
    }
    void setPosition(std::int32_t vertex, const Vec3& p);
    Vec3 vertexNormal(std::int32_t vertex) const {
        return {vertices.normalX[vertex], vertices.normalY[vertex], vertices.normalZ[vertex]};
    }
    // Builds the vertex normals first if there are none.
    void setVertexNormal(std::int32_t vertex, const Vec3& n);
    Vec3 faceNormal(std::int32_t face) const {
        return {faces.normalX[face], faces.normalY[face], faces.normalZ[face]};
    }
    std::int32_t u(std::int32_t vertex) const {
        return vertices.u.empty() ? 0 : vertices.u[vertex];
    }
    std::int32_t v(std::int32_t vertex) const {
        return vertices.v.empty() ? 0 : vertices.v[vertex];
    }

    // Mesh finishing, in the order the reader runs it; the vertex normals wait
    // until they are needed.
    void setMode(ShadeMode m);
    void setFaceMode(std::int32_t face, ShadeMode m);
    void buildVertexNormals();
    void ensureVertexNormals() {
        if (!vertexNormalsBuilt) {
            buildVertexNormals();
        }
    }
    void computeCentroid();
    void linkSharedEdges();
    // Gives back the room reserved beyond what was read.
    void trimStorage();

    // Bytes the mesh holds in its columns.
    std::size_t reservedBytes() const;
};
