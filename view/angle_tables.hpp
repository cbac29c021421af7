// Sine and cosine of every whole degree, shared by the whole process.
#pragma once

#include <cstdint>

extern float sinTable[360];
extern float cosTable[360];

// Fills both tables; the first call builds them, later calls find them built.
void buildAngleTables();

// d in -359..359 reads entry d, or 360 + d when negative; other degrees wrap.
float sinDeg(std::int32_t d);
float cosDeg(std::int32_t d);
