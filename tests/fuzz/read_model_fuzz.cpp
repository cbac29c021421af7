// libFuzzer entry: any bytes as a model file, read and then drawn in every
// shade mode. Build with -DORX_BUILD_FUZZERS=ON and clang; run for example
//   build/fuzz/tests/read_model_fuzz -max_total_time=120 -dict=tests/fuzz/model.dict
#include "raster/render_target.hpp"
#include "scene/mesh.hpp"
#include "scene/model_reader.hpp"
#include "scene/scene.hpp"
#include "view/frame_pass.hpp"

#include <cstdint>
#include <cstdio>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The reader reports on standard output; keep the fuzzer's console readable.
    std::freopen("/dev/null", "w", stdout);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::FILE* file = std::tmpfile();
    if (file == nullptr) {
        return 0;
    }
    std::fwrite(data, 1, size, file);
    std::rewind(file);
    Scene scene;
    ShadeMode mode = size > 0 ? static_cast<ShadeMode>(data[0] % 12) : shade::wireFrame;
    const char* failure = readScene(scene, file, mode);
    std::fclose(file);
    if (failure != nullptr) {
        return 0;
    }
    std::vector<std::uint32_t> frame(40 * 30);
    RenderTarget target;
    for (ShadeMode m = 0; m <= 11; ++m) {
        for (std::int32_t i = 0; i < scene.meshCount; ++i) {
            scene.meshes[i]->setMode(m);
        }
        renderScene(scene, target, frame.data(), 40, 30);
    }
    return 0;
}
