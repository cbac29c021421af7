// The benchmark models: generated tori read through the model reader, the
// camera placed for each frame size and distance, and what the peers need of
// each mesh.
#pragma once

#include "raster/render_target.hpp"
#include "scene/scene.hpp"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Short edges: the model fills an eighth of the frame's height. Long edges:
// nine tenths of it.
enum class Distance { Far, Near };

struct Resolution {
    std::int32_t width;
    std::int32_t height;
};

// A model file read into its own scene, drawn into its own target, with what
// the peers need of it: the vertices as the reader stored them before any
// turn, and the faces as indices into them, both in file order.
struct LoadedModel {
    std::string name; // small, medium or large
    std::string ascPath;
    std::string objPath;
    std::unique_ptr<Scene> scene;
    RenderTarget target;
    std::vector<float> positions;       // x, y, z per vertex
    std::vector<std::uint32_t> indices; // a, b, c per face
    double radius = 0.0;                // largest vertex distance from the origin
};

std::string modelPath(const std::string& dir, const std::string& name, const char* extension);

// Reads a model file through readScene with the reader's progress lines kept
// off the report. Null scene on failure.
std::unique_ptr<Scene> readModelFile(const std::string& path);

// The model of that name in dir, read once and kept for the whole run; null
// when its file is missing or does not read.
LoadedModel* model(const std::string& dir, const std::string& name);

// Eye and target for the frame size and distance: the model's bounding sphere
// projects to a circle of the chosen radius about the frame's centre.
struct CameraPlacement {
    double eye[3];
    double target[3];
};
CameraPlacement placement(const LoadedModel& m, Resolution r, Distance d);
void placeCamera(Scene& scene, const CameraPlacement& p);

// Pixels the lines of a frame's draw stage plot, from the faces' state after
// the test stage.
std::uint64_t linePixels(const Scene& scene, const RenderTarget& target);
