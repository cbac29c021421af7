// Systems without a fence of the kernel's that the child sets itself.
#include "reader_fence.hpp"

namespace kwo_host {

ReaderFence fenceReader(const std::filesystem::path&) {
    return {};
}

int landlockVersion() {
    return 0;
}

std::string readerFenceText() {
#if defined(_WIN32)
    return "the reader runs in a job that lets it start no process; it opens files only from the "
           "model's folder by the import's own rule";
#else
    return "the reader opens files only from the model's folder by the import's own rule; this "
           "system has no fence of the kernel's for it";
#endif
}

} // namespace kwo_host
