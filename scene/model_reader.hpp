// The model-file reader: a keyword-seeking scanner over 3D text scene files
// that turns "Tri-mesh," blocks, "Direct" lights and "Camera"s into records.
// Every triple of the file is stored as (first, third, second).
#pragma once

#include "scene/shade_mode.hpp"

#include <cstdint>
#include <cstdio>
#include <string>

struct Mesh;
struct Scene;
class ModelStream;

// Reads the whole file into the scene, then adds a default light and camera
// where the scene has none and makes the first camera the active one. The
// scene must already be sized (its work point is needed by every camera).
// Returns null on success; on a malformed file the message, already printed on
// standard output, and the records read so far stay in the scene.
const char* readScene(Scene& scene, std::FILE* file, ShadeMode& mode);
// As readScene; `consumed` is set to how many characters of the file the read
// took, which on a failure is where it stopped.
const char* readScene(Scene& scene, std::FILE* file, ShadeMode& mode, std::uint64_t& consumed);

// A failure message without the line end the reader prints it with, as a
// message box or another program's message shows it.
std::string failureText(const char* failure);

// The parts of a read, on an open stream; each returns null or its failure message.
const char* readMesh(Mesh& mesh, ModelStream& stream, ShadeMode& mode);
const char* readLight(Scene& scene, ModelStream& stream);
const char* readCamera(Scene& scene, ModelStream& stream);
