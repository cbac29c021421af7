#include "view/angle_tables.hpp"

#include <cmath>

float sinTable[360];
float cosTable[360];

namespace {
// Degrees to radians with the 10-digit value of pi, as the tables have always used.
constexpr double kRadiansPerDegree = 3.141592654 / 180.0;

bool fillAngleTables() {
    for (int i = 0; i < 360; ++i) {
        const double angle = i * kRadiansPerDegree;
        sinTable[i] = static_cast<float>(std::sin(angle));
        cosTable[i] = static_cast<float>(std::cos(angle));
    }
    return true;
}

std::int32_t tableIndex(std::int32_t d) {
    const std::int32_t r = d % 360;
    return r < 0 ? r + 360 : r;
}
} // namespace

// Every instance's viewport asks for the tables, possibly on different threads;
// building them once, under the static's guard, keeps those calls from racing.
void buildAngleTables() {
    static const bool built = fillAngleTables();
    (void)built;
}

float sinDeg(std::int32_t d) {
    return sinTable[tableIndex(d)];
}
float cosDeg(std::int32_t d) {
    return cosTable[tableIndex(d)];
}
