// Sizing a model for the effect's view of it. The effect turns a model a
// degree a frame about the file's third axis through the origin and looks at
// it from the default camera, 1024 units out along the file's second axis,
// projecting with the factor 256 about the middle of the frame. A line with
// an end off the frame is not drawn at all, so the model must stay inside at
// every angle of its turn.
#pragma once

#include "import_progress.hpp"
#include "imported_model.hpp"

namespace kwo_import {

// What the fit aims at: a frame of this size seen from the default camera.
// The host's window may be any size; 640 x 480 unless told.
struct FitFrame {
    int width = 640;
    int height = 480;
    double eyeDistance = 1024.0;
    double projection = 256.0;
    double marginPixels = 2.0; // kept clear of every edge
};

// The sizes a frame to fit to may have: a few pixels clear of every edge
// must be left, and no host draws more than this.
inline constexpr int kSmallestFitSide = 16;
inline constexpr int kLargestFitSide = 8192;

struct Fit {
    double center[3] = {}; // the point moved to the origin
    double scale = 1.0;
};

// Puts the turning axis through the middle of the smallest circle around the
// model seen from above and the origin half-way up the model, then takes the
// largest scale at which no vertex leaves the frame at any angle. Checks in
// with progress between meshes.
Fit fitFor(const ImportedModel& model, const FitFrame& frame, ImportProgress& progress);
Fit fitFor(const ImportedModel& model, const FitFrame& frame = {});

void applyFit(ImportedModel& model, const Fit& fit);

} // namespace kwo_import
