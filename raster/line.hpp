// One-pixel lines in the scene colour: the wire-frame renderer.
#pragma once

struct Face;
struct ScenePoint;

// Draws into from's scene; a line with an end point off the screen is dropped whole.
void drawLine(const ScenePoint& from, const ScenePoint& to);
// Edges a-b, b-c, c-a, each tested and drawn by itself.
void drawWireFace(const Face& face);
