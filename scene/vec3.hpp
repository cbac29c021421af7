// A single-precision triple: positions, directions and the camera basis, with
// the few vector operations the pipeline shares. Results are worked out in
// double and rounded to float only where they are stored.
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

inline Vec3 unitVector(const Vec3& v) {
    return unitVector(v.x, v.y, v.z);
}

// p - q, each difference rounded to float.
inline Vec3 difference(const Vec3& p, const Vec3& q) {
    return {p.x - q.x, p.y - q.y, p.z - q.z};
}

// The z, y and x products summed in that order, unrounded.
inline double dot(const Vec3& a, const Vec3& b) {
    return double{a.z} * b.z + double{a.y} * b.y + double{a.x} * b.x;
}

// A triple carried in double: products formed before anything is rounded.
struct Vec3d {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

inline Vec3d cross(const Vec3d& a, const Vec3d& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// a . (b x c): the determinant of the rows a, b and c.
inline double tripleProduct(const Vec3d& a, const Vec3d& b, const Vec3d& c) {
    const Vec3d n = cross(b, c);
    return a.x * n.x + a.y * n.y + a.z * n.z;
}

// (c - a) x (b - a) in double: the normal of the face a, b, c, as long as
// twice its area, and exactly zero for a face without area.
inline Vec3d areaNormal(const Vec3& a, const Vec3& b, const Vec3& c) {
    const Vec3d ab{double{b.x} - a.x, double{b.y} - a.y, double{b.z} - a.z};
    const Vec3d ac{double{c.x} - a.x, double{c.y} - a.y, double{c.z} - a.z};
    return cross(ac, ab);
}
