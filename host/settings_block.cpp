// The settings block the host stores for an instance: enabled and colour as
// little-endian 32-bit words, then the model name without its terminator.
#include "host/model_effect.hpp"
#include "host/model_paths.hpp"
#include "scene/scene.hpp"

#include <cstring>

namespace {

constexpr std::int32_t kWordSize = 4;
constexpr std::int32_t kNameCapacity = kModelNameSize - 1;

std::uint32_t readWord(const std::uint8_t* bytes) {
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

void writeWord(std::uint8_t* bytes, std::uint32_t value) {
    for (int i = 0; i < kWordSize; ++i) {
        bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

} // namespace

std::int32_t ModelEffect::saveSettings(std::uint8_t* buffer) {
    if (buffer == nullptr) {
        return 0;
    }
    try {
        std::lock_guard<std::mutex> guard(nameLock);
        writeWord(buffer, static_cast<std::uint32_t>(enabled.load()));
        writeWord(buffer + kWordSize, color.load());
        const std::size_t nameLength = std::strlen(modelName);
        std::memcpy(buffer + 2 * kWordSize, modelName, nameLength + 1);
        return 2 * kWordSize + static_cast<std::int32_t>(nameLength);
    } catch (...) {
        return 0;
    }
}

// Each word is read only when all four of its bytes are in the block; the
// name runs from behind the last word read to a NUL or the block's end. A
// name longer than modelName holds is kept cut short and not loaded: no file
// in the folder has it.
void ModelEffect::loadSettings(const std::uint8_t* data, std::int32_t length) {
    if (data == nullptr) {
        length = 0;
    }
    try {
        std::lock_guard<std::recursive_mutex> load(loadLock);
        std::int32_t at = 0;
        if (length >= kWordSize) {
            enabled.store(static_cast<std::int32_t>(readWord(data)));
            at = kWordSize;
        }
        if (length - at >= kWordSize) {
            color.store(readWord(data + at));
            at += kWordSize;
        }
        scene->color = static_cast<std::int32_t>(color.load());

        std::int32_t nameLength = 0;
        while (nameLength <= kNameCapacity && at + nameLength < length &&
               data[at + nameLength] != 0) {
            ++nameLength;
        }
        const bool nameFits = nameLength <= kNameCapacity;
        {
            std::lock_guard<std::mutex> guard(nameLock);
            const std::int32_t kept = nameFits ? nameLength : kNameCapacity;
            if (kept > 0) {
                std::memcpy(modelName, data + at, static_cast<std::size_t>(kept));
            }
            modelName[kept] = '\0';
        }
        if (modelName[0] != '\0') {
            loadModelFile(modelName, nameFits && isPlainFileName(modelName));
        }
    } catch (...) {
    }
}
