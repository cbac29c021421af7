// A single-precision triple: positions, directions and the camera basis.
#pragma once

#include <cmath>

struct Vec3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

// The unit vector along (x, y, z), worked out in double and stored as floats.
// A zero-length triple divides 0 by 0: every component becomes NaN, and every
// later test made on it fails.
inline Vec3 unitVector(double x, double y, double z) {
    const double length = std::sqrt(x * x + y * y + z * z);
    return {static_cast<float>(x / length), static_cast<float>(y / length),
            static_cast<float>(z / length)};
}
