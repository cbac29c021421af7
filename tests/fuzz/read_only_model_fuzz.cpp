// libFuzzer entry: any bytes as a model file, only read, with the meshes
// finished as the reader does it. Nothing is drawn, so this target runs far
// more inputs a second than read_model_fuzz, which draws every one it reads.
// Built by the linux-fuzz preset; run for example
//   build/linux-fuzz/tests/fuzz/read_only_model_fuzz -max_total_time=120 \
//       -dict=tests/fuzz/model.dict CORPUS_FOLDER
#include "scene/model_reader.hpp"
#include "scene/scene.hpp"

#include <cstdint>
#include <cstdio>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The reader reports on standard output; keep the fuzzer's console readable.
    std::freopen("/dev/null", "w", stdout);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The input read in place, without a file on disk for every run.
    static std::uint8_t empty = 0;
    std::uint8_t* bytes = size > 0 ? const_cast<std::uint8_t*>(data) : &empty;
    std::FILE* file = fmemopen(bytes, size, "r");
    if (file == nullptr) {
        return 0;
    }
    Scene scene;
    ShadeMode mode = size > 0 ? static_cast<ShadeMode>(data[0] % 12) : shade::wireFrame;
    readScene(scene, file, mode);
    std::fclose(file);
    return 0;
}
