// A scene triple checked component by component, to float precision.
#pragma once

#include "scene/vec3.hpp"

#include <gtest/gtest.h>

inline void expectVec(const Vec3& v, float x, float y, float z) {
    EXPECT_FLOAT_EQ(v.x, x);
    EXPECT_FLOAT_EQ(v.y, y);
    EXPECT_FLOAT_EQ(v.z, z);
}
