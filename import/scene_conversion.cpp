#include "scene_conversion.hpp"

#include "clean_text.hpp"
#include "vertex_weld.hpp"

#include "scene/vec3.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

namespace kwo_import {

namespace {

// The triple product of the rows is the determinant. It is negative when the transform mirrors:
// scaling x by -1 and leaving y and z gives -1.
double determinant(const Rotation& m) {
    auto row = [&m](int i) { return Vec3d{m[i][0], m[i][1], m[i][2]}; };
    return tripleProduct(row(0), row(1), row(2));
}

// One instance's triangles as one mesh, its vertices joined.
class MeshBuilder {
  public:
    // All the work happens here, in this order; take() then moves the results out, so it is meant
    // to be called once.
    MeshBuilder(const SourceMesh& mesh, const Placement& toFile)
        : mesh_(mesh), vertexCount_(static_cast<std::uint32_t>(mesh.vertexCount())),
          used_(vertexCount_, kUnused) {
        markUsed();
        weldUsed(toFile);
        placeCorners(determinant(toFile.linear) < 0.0);
    }

    ImportedMesh take(std::string name) {
        ImportedMesh mesh;
        mesh.name = std::move(name);
        mesh.positions = std::move(positions_);
        mesh.corners = std::move(corners_);
        return mesh;
    }

  private:
    // used_ before the weld: kUnused for a vertex no triangle names.
    static constexpr std::uint32_t kUnused = std::numeric_limits<std::uint32_t>::max();

    // The vertices the triangles name, each checked to be in the mesh.
    void markUsed() {
        for (const std::uint32_t index : mesh_.triangles) {
            if (index >= vertexCount_) {
                outsideTheMesh(index);
            }
            usedCount_ += used_[index] == kUnused ? 1 : 0;
            used_[index] = 0;
        }
    }

    [[noreturn]] void outsideTheMesh(unsigned index) const {
        throw ImportFailure("a face of the mesh \"" + cleanText(mesh_.name) + "\" names vertex " +
                            std::to_string(index) + " of only " + std::to_string(vertexCount_));
    }

    // The used vertices where the placement puts them, joined by position;
    // used_ becomes each vertex's number among the joined ones.
    void weldUsed(const Placement& p) {
        std::vector<float> placed(3 * usedCount_);
        float* out = placed.data();
        for (std::uint32_t v = 0; v < vertexCount_; ++v) {
            if (used_[v] == kUnused) {
                continue;
            }
            const float* source = &mesh_.vertices[3 * std::size_t{v}];
            if (!place(source, p, out)) {
                throwNotFinite(source);
            }
            out += 3;
        }
        WeldedPositions welded = weldPositions(std::move(placed));
        // The used vertices come in the same order again.
        std::size_t next = 0;
        for (std::uint32_t& number : used_) {
            if (number != kUnused) {
                number = welded.numbers[next++];
            }
        }
        positions_ = std::move(welded.positions);
    }

    // False when a coordinate is not a number or infinite where it ends up.
    static bool place(const float* s, const Placement& p, float* out) {
        for (int r = 0; r < 3; ++r) {
            out[r] = static_cast<float>(p.linear[r][0] * s[0] + p.linear[r][1] * s[1] +
                                        p.linear[r][2] * s[2] + p.offset[r]);
            // Tested after the cast to float, so a result too large for a float is refused as
            // well.
            if (!std::isfinite(out[r])) {
                return false;
            }
        }
        return true;
    }

    // Shows the coordinates as read, before the placement, so the vertex can be found in the
    // source file.
    [[noreturn]] static void throwNotFinite(const float* v) {
        char where[96];
        std::snprintf(where, sizeof where, "(%g, %g, %g in the file)", double{v[0]}, double{v[1]},
                      double{v[2]});
        throw ImportFailure(
            "the model has a vertex with coordinates that are not a number or infinite " +
            std::string(where));
    }

    void placeCorners(bool mirrored) {
        const std::vector<std::uint32_t>& t = mesh_.triangles;
        corners_.reserve(t.size());
        // Goes by whole triples; one or two indices left at the end make no triangle. Adding 2 to
        // f, rather than taking it from the size, keeps an empty list from wrapping around.
        for (std::size_t f = 0; f + 2 < t.size(); f += 3) {
            // Swapping the last two corners reverses the winding: 0, 1, 2 becomes 0, 2, 1 under a
            // mirroring placement.
            corners_.insert(corners_.end(), {used_[t[f]], used_[t[f + (mirrored ? 2 : 1)]],
                                             used_[t[f + (mirrored ? 1 : 2)]]});
        }
    }

    const SourceMesh& mesh_;
    std::uint32_t vertexCount_;
    std::vector<std::uint32_t> used_;
    std::size_t usedCount_ = 0; // the vertices the triangles name, placed for the weld
    std::vector<float> positions_;
    std::vector<std::uint32_t> corners_;
};

} // namespace

namespace {

// Sums of counts a reader sent: they stop at the largest long long rather
// than wrap.
long long plus(long long sum, long long more) {
    return more > std::numeric_limits<long long>::max() - sum
               ? std::numeric_limits<long long>::max()
               : sum + more;
}

unsigned long long plus(unsigned long long sum, unsigned long long more) {
    return more > std::numeric_limits<unsigned long long>::max() - sum
               ? std::numeric_limits<unsigned long long>::max()
               : sum + more;
}

// A placed mesh's own bytes besides its vertices and faces.
constexpr unsigned long long kMeshBytes = sizeof(ImportedMesh) + 64;

} // namespace

SourceCounts countFaces(const SourceRecords& records) {
    SourceCounts counts;
    for (const SourceInstance& instance : records.instances) {
        const SourceMesh& mesh = records.meshes[instance.mesh];
        counts.triangles = plus(counts.triangles, std::max(mesh.triangleCount, 0LL));
        counts.pointsAndLines = plus(counts.pointsAndLines, std::max(mesh.pointsAndLines, 0LL));
    }
    return counts;
}

// Each instance holds its used vertices (at most the mesh's, at most three
// a triangle) and its corners; while it is placed, a mark for each of the
// mesh's vertices (4 bytes), the used ones placed (12), and the weld's
// number for each (4) and its hash table (meshoptimizer's, at most 2.5
// slots of 4 bytes each).
PlacedSize placedSize(const SourceRecords& records) {
    PlacedSize size;
    for (const SourceInstance& instance : records.instances) {
        const SourceMesh& mesh = records.meshes[instance.mesh];
        const unsigned long long triangles = mesh.triangles.size() / 3;
        const unsigned long long used =
            std::min<unsigned long long>(mesh.vertexCount(), 3 * triangles);
        size.triangles = plus(size.triangles, static_cast<long long>(triangles));
        size.modelBytes =
            plus(size.modelBytes, 12 * used + 12 * triangles + kMeshBytes + instance.name.size());
        size.workBytes = std::max(size.workBytes, 4 * mesh.vertexCount() + 26 * used);
    }
    return size;
}

unsigned long long recordBytes(const SourceRecords& records) {
    unsigned long long bytes = 0;
    for (const SourceMesh& mesh : records.meshes) {
        bytes += sizeof(SourceMesh) + mesh.name.size() + 4 * mesh.vertices.size() +
                 4 * mesh.triangles.size();
    }
    for (const SourceInstance& instance : records.instances) {
        bytes += sizeof(SourceInstance) + instance.name.size();
    }
    return bytes;
}

ImportedModel convertInstances(const SourceRecords& records, const Rotation& toFile,
                               ImportProgress& progress) {
    const std::vector<SourceInstance>& instances = records.instances;
    ImportedModel model;
    const Placement fileFrame{toFile, {}};
    progress.begin("converting", static_cast<long>(instances.size()));
    for (std::size_t i = 0; i < instances.size(); ++i) {
        MeshBuilder builder(records.meshes[instances[i].mesh],
                            compose(fileFrame, instances[i].placement));
        model.meshes.push_back(builder.take(instances[i].name));
        progress.advance(static_cast<long>(i + 1));
        progress.checkIn();
    }
    return model;
}

} // namespace kwo_import
