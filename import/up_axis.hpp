// Which axis of a source model points up, and the turn that brings it to the
// model file's third coordinate, the axis the effect turns models about.
#pragma once

#include <array>
#include <optional>
#include <string>

struct aiScene;

namespace kwo_import {

struct UpAxis {
    int axis = 1;    // 0 x, 1 y, 2 z of the source
    int sign = 1;    // -1 when the source's up points down its axis
    std::string why; // how the axis was chosen, for the user
};

// The up axis of a model read from a file with this extension (lower case,
// with its dot): what the file itself records where its format does, else
// the habit of the format: Z for STL (the 3D-printing and CAD habit), Y for
// the rest (glTF by definition, OBJ and PLY by habit; the readers of 3DS and
// Collada turn their scenes Y-up themselves).
UpAxis guessUpAxis(const std::optional<UpAxis>& recorded, const std::string& extension);

// The up axis the scene's metadata records (axis 0 to 2, sign), where it does.
std::optional<UpAxis> recordedUpAxis(const aiScene& scene);
UpAxis recordedAxis(int axis, int sign);

// "x", "y" or "z", as given on the command line.
std::optional<UpAxis> upAxisNamed(const std::string& name);

std::string axisName(const UpAxis& up);

// A rotation (determinant +1) taking the source frame to the file's, with the
// up axis on the third coordinate. A right-handed model keeps its handedness,
// so it is not mirrored, and it starts its turn showing its front: the side a
// Y-up model faces with +Z, a Z-up model with -Y, is the file's +Y, where the
// default camera stands. Rows are the file's coordinates.
using Rotation = std::array<std::array<double, 3>, 3>;
Rotation toFileFrame(const UpAxis& up);

} // namespace kwo_import
