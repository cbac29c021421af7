/*
 * Reads a model file with the effect's own reader into a scene, then copies each mesh out as plain
 * lists of positions and corners for the import. The scene lives only for the call, so the lists
 * hold copies, and a reader failure becomes an ImportFailure before any mesh is copied.
 */
#include "asc_source.hpp"

#include "confined_files.hpp"
#include "files/path_text.hpp"
#include "scene/mesh.hpp"
#include "scene/model_reader.hpp"
#include "scene/scene.hpp"

#include <cstdio>
#include <memory>
#include <string>

namespace kwo_import {

namespace {

// The reader holds a file's (X, Y, Z) as the scene's (x, z, y).
ImportedMesh importedMesh(const Mesh& mesh) {
    ImportedMesh out;
    out.positions.reserve(static_cast<std::size_t>(mesh.vertexCount) * 3);
    for (std::int32_t v = 0; v < mesh.vertexCount; ++v) {
        const Vec3 p = mesh.position(v);
        // File point (1, 2, 3) is held as x 1, y 3, z 2; taking x, z, y gives 1, 2, 3 again.
        out.positions.insert(out.positions.end(), {static_cast<float>(p.x), static_cast<float>(p.z),
                                                   static_cast<float>(p.y)});
    }
    out.corners.reserve(static_cast<std::size_t>(mesh.faceCount) * 3);
    for (std::int32_t f = 0; f < mesh.faceCount; ++f) {
        const Face& face = mesh.faces.corners[f];
        out.corners.insert(out.corners.end(),
                           {static_cast<std::uint32_t>(face.a), static_cast<std::uint32_t>(face.b),
                            static_cast<std::uint32_t>(face.c)});
    }
    return out;
}

} // namespace

ImportedModel readAscModel(const std::filesystem::path& file) {
    const FileHandle open = openModelFile(file, true);
    Scene scene;
    ShadeMode mode = scene.requestedMode;
    // A null result means success; otherwise the text is the reader's reason for stopping.
    if (const char* failure = readScene(scene, open.get(), mode)) {
        throw ImportFailure("the effect's reader stops with \"" + failureText(failure) + "\"");
    }
    ImportedModel model;
    for (std::int32_t m = 0; m < scene.meshCount; ++m) {
        model.meshes.push_back(importedMesh(*scene.meshes[m]));
    }
    return model;
}

} // namespace kwo_import
