// Reading a model file with the effect's own reader, outside the module: to
// tell the user what the reader makes of it, and to refuse a file before the
// effect is handed it.
#pragma once

#include <filesystem>
#include <string>

namespace kwo_client {

struct ModelCounts {
    long long meshes = 0;
    long long vertices = 0;
    long long faces = 0;
    long long lights = 0;
    long long cameras = 0;
};

enum class ModelState { read, cannotOpen, notAFile, malformed };

struct ModelCheck {
    ModelState state = ModelState::cannotOpen;
    std::string failure; // the reader's message for a malformed file, without its line end
    std::string stop;    // where it stopped: "line 12" or "the end of the file"
    ModelCounts counts;  // the scene after the read, with the light and camera it adds
};

// Reads the file as the module does, into a scene sized as a new instance's.
// The reader prints its lines on standard output as it goes.
ModelCheck checkModel(const std::filesystem::path& file);

// "meshes 1, vertices 8, faces 12, lights 1, cameras 1"
std::string describeCounts(const ModelCounts& counts);

} // namespace kwo_client
