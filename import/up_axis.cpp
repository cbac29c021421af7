#include "up_axis.hpp"

#include "files/path_text.hpp"

#include <assimp/scene.h>

#include <cctype>
#include <cstdint>

namespace kwo_import {

namespace {

// ".obj" -> "OBJ"
std::string formatName(const std::string& extension) {
    return kwo_files::upperCase(extension.empty() ? extension : extension.substr(1));
}

} // namespace

UpAxis recordedAxis(int axis, int sign) {
    return UpAxis{axis, sign < 0 ? -1 : 1, "as the file records it"};
}

// Formats whose readers record the file's own axes (FBX) keep them as metadata.
std::optional<UpAxis> recordedUpAxis(const aiScene& scene) {
    if (scene.mMetaData == nullptr) {
        return std::nullopt;
    }
    std::int32_t axis = 0;
    if (!scene.mMetaData->Get("UpAxis", axis) || axis < 0 || axis > 2) {
        return std::nullopt;
    }
    std::int32_t sign = 1;
    scene.mMetaData->Get("UpAxisSign", sign);
    return recordedAxis(axis, sign);
}

UpAxis guessUpAxis(const std::optional<UpAxis>& recorded, const std::string& extension) {
    if (recorded) {
        return *recorded;
    }
    if (extension == ".stl") {
        return {2, 1, "the habit of STL files"};
    }
    return {1, 1, "the habit of " + formatName(extension) + " files"};
}

std::optional<UpAxis> upAxisNamed(const std::string& name) {
    if (name.size() != 1 || name[0] < 'x' || name[0] > 'z') {
        return std::nullopt;
    }
    return UpAxis{name[0] - 'x', 1, "as given"};
}

std::string axisName(const UpAxis& up) {
    return std::string(up.sign < 0 ? "-" : "") + static_cast<char>('x' + up.axis);
}

Rotation toFileFrame(const UpAxis& up) {
    Rotation r{};
    switch (up.axis) {
    case 0: // (y, z, x): a cyclic turn
        r = {{{0, 1, 0}, {0, 0, 1}, {1, 0, 0}}};
        break;
    case 2: // (-x, -y, z): half a turn about z
        r = {{{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}}};
        break;
    default: // (-x, z, y)
        r = {{{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}}};
        break;
    }
    if (up.sign < 0) {
        // Half a turn about the file's first axis stands it on its head.
        for (int k = 1; k < 3; ++k) {
            for (double& value : r[k]) {
                value = -value;
            }
        }
    }
    return r;
}

} // namespace kwo_import
