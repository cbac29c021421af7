// The rasterizer peer: Mesa's llvmpipe through EGL's surfaceless platform,
// drawing the same back-face-culled wire-frame into a framebuffer object.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct LoadedModel;
struct CameraPlacement;
struct Resolution;

namespace gl_peer {

// Single: LP_NUM_THREADS=0, everything on the calling thread. Default: the
// rasterizer's own thread count.
enum class Threads { Single, Default };

// Makes a context current with that thread setting, tearing down one with the
// other setting first. False, with the reason in lastError(), when EGL or
// llvmpipe is not there.
bool use(Threads threads);
const std::string& lastError();

// Uploads the model (once per context) and sizes the target; true on success.
bool prepare(const LoadedModel& model, Resolution r);

// The column-major clip transform of a frame: the model turned `degrees`
// about the vertical axis, seen from the placement's eye, with window
// coordinates that are the module's screen coordinates (row 0 at the top).
void transform(Resolution r, const CameraPlacement& p, int degrees, float (&m)[16]);

// One frame: the model turned `degrees` about the vertical axis and seen from
// the placement's eye through the module's projection, drawn as 1-pixel
// aliased lines over the target's content, then glFinish.
void drawFrame(const LoadedModel& model, Resolution r, const CameraPlacement& p, int degrees);

// The target's pixels, row 0 the module's top row, as 0x00RRGGBB with every
// lit pixel 0x00FFFFFF.
void readPixels(Resolution r, std::vector<std::uint32_t>& pixels);
void clear();

} // namespace gl_peer
