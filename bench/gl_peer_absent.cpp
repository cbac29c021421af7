// The llvmpipe peer of a build without EGL: never available, so the
// benchmarks and checks that need it skip with the reason.
#include "gl_peer.hpp"

namespace gl_peer {

bool use(Threads) {
    return false;
}

const std::string& lastError() {
    static const std::string reason = "this build has no EGL (Debian libegl-dev, libopengl-dev)";
    return reason;
}

bool prepare(const LoadedModel&, Resolution) {
    return false;
}
void transform(Resolution, const CameraPlacement&, int, float (&m)[16]) {
    for (float& v : m) {
        v = 0.0f;
    }
}
void drawFrame(const LoadedModel&, Resolution, const CameraPlacement&, int) {}
void readPixels(Resolution, std::vector<std::uint32_t>& pixels) {
    pixels.clear();
}
void clear() {}

} // namespace gl_peer
