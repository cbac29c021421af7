#include "mesh_orientation.hpp"

#include "scene/vec3.hpp"

#include <bit>
#include <cstdint>
#include <vector>

namespace kwo_import {

namespace {

std::uint64_t edgeKey(std::uint32_t from, std::uint32_t to) {
    return static_cast<std::uint64_t>(from) << 32 | to;
}

// The directed edges of a mesh in an open-addressing set.
class EdgeSet {
  public:
    explicit EdgeSet(std::size_t edges) : slots_(std::bit_ceil(edges * 2 + 16), kEmpty) {
        mask_ = slots_.size() - 1;
    }

    // False if the edge was there already.
    bool insert(std::uint64_t key) {
        std::size_t slot = slotOf(key);
        while (slots_[slot] != kEmpty) {
            if (slots_[slot] == key) {
                return false;
            }
            slot = (slot + 1) & mask_;
        }
        slots_[slot] = key;
        return true;
    }

    bool contains(std::uint64_t key) const {
        for (std::size_t slot = slotOf(key); slots_[slot] != kEmpty; slot = (slot + 1) & mask_) {
            if (slots_[slot] == key) {
                return true;
            }
        }
        return false;
    }

  private:
    // No edge runs from a vertex to itself in a face worth keeping; this key is free.
    static constexpr std::uint64_t kEmpty = ~std::uint64_t{0};

    std::size_t slotOf(std::uint64_t key) const {
        const std::uint64_t h = key * 0x9E3779B97F4A7C15ULL;
        return static_cast<std::size_t>(h ^ (h >> 29)) & mask_;
    }

    std::vector<std::uint64_t> slots_;
    std::size_t mask_ = 0;
};

} // namespace

double signedVolume(const ImportedMesh& mesh) {
    // About a point near the mesh, so that far-off models lose no precision.
    const float* origin = mesh.positions.data();
    double sum = 0.0;
    for (std::size_t f = 0; f < mesh.faceCount(); ++f) {
        Vec3d p[3];
        for (int k = 0; k < 3; ++k) {
            const float* v = mesh.positions.data() + 3 * std::size_t{mesh.corners[3 * f + k]};
            p[k] = {double{v[0]} - origin[0], double{v[1]} - origin[1], double{v[2]} - origin[2]};
        }
        sum += tripleProduct(p[0], p[1], p[2]);
    }
    return sum / 6.0;
}

bool isClosed(const ImportedMesh& mesh) {
    if (mesh.faceCount() == 0) {
        return false;
    }
    EdgeSet edges(mesh.corners.size());
    for (std::size_t f = 0; f < mesh.faceCount(); ++f) {
        const std::uint32_t* c = mesh.corners.data() + 3 * f;
        for (int k = 0; k < 3; ++k) {
            if (!edges.insert(edgeKey(c[k], c[(k + 1) % 3]))) {
                return false; // two faces run along one edge the same way
            }
        }
    }
    for (std::size_t f = 0; f < mesh.faceCount(); ++f) {
        const std::uint32_t* c = mesh.corners.data() + 3 * f;
        for (int k = 0; k < 3; ++k) {
            if (!edges.contains(edgeKey(c[(k + 1) % 3], c[k]))) {
                return false;
            }
        }
    }
    return true;
}

bool turnRightSideOut(ImportedMesh& mesh) {
    // The volume is cheap; only a mesh that would be turned is tested for closure.
    if (signedVolume(mesh) >= 0.0 || !isClosed(mesh)) {
        return false;
    }
    reverseWinding(mesh);
    return true;
}

} // namespace kwo_import
