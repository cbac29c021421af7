// The host's side of the module boundary: load the module file, call its
// export by name, and drive effect instances only through the six slots of
// their table, by index, the way a host built with another compiler does.
#pragma once

#include "module/win32.hpp"

#include <cstdint>
#include <filesystem>
#include <string>

namespace kwo_client {

enum Slot : int {
    kDestroy = 0,
    kRenderFrame = 1,
    kOpenConfigPanel = 2,
    kDescribe = 3,
    kLoadSettings = 4,
    kSaveSettings = 5,
};

// Calls slot `slot` of an instance's table with `this` = instance, in the
// calling convention the module's table has (module/win32.hpp).
template <typename Result, typename... Args>
Result callSlot(void* instance, int slot, Args... args) {
    using Function = Result(ORX_THISCALL*)(void*, Args...);
    void* const* table = *static_cast<void* const* const*>(instance);
    return reinterpret_cast<Function>(table[slot])(instance, args...);
}

using CreateEffect = void* (*)(char* description);
using RetrieveFunction = int (*)(HINSTANCE module, const char** identifier, CreateEffect* create);

inline constexpr char kExportName[] = "_KWO_ORX_RetrFunc";

// An effect instance seen through its table. Owns the instance.
class Effect {
  public:
    explicit Effect(void* instance) : instance_(instance) {}
    ~Effect() {
        if (instance_ != nullptr) {
            callSlot<void>(instance_, kDestroy, std::uint32_t{1});
        }
    }
    Effect(const Effect&) = delete;
    Effect& operator=(const Effect&) = delete;
    Effect(Effect&& other) noexcept : instance_(other.instance_) { other.instance_ = nullptr; }

    void* instance() const { return instance_; }

    std::int32_t renderFrame(std::uint32_t* framebuffer, std::int32_t width,
                             std::int32_t height) const {
        return callSlot<std::int32_t>(instance_, kRenderFrame, std::uint32_t{0}, std::uint32_t{0},
                                      framebuffer, std::uint32_t{0}, width, height);
    }
    HWND openConfigPanel(HINSTANCE module, HWND parent) const {
        return callSlot<HWND>(instance_, kOpenConfigPanel, module, parent);
    }
    const char* describe() const { return callSlot<const char*>(instance_, kDescribe); }
    void loadSettings(const std::uint8_t* data, std::int32_t length) const {
        callSlot<void>(instance_, kLoadSettings, data, length);
    }
    std::int32_t saveSettings(std::uint8_t* buffer) const {
        return callSlot<std::int32_t>(instance_, kSaveSettings, buffer);
    }

  private:
    void* instance_;
};

// The module file, loaded and entered once.
class Module {
  public:
    // Loads the file and calls the export; ok() tells whether both worked.
    explicit Module(const std::filesystem::path& path) {
#if defined(_WIN32)
        handle_ = LoadLibraryW(path.c_str());
#else
        handle_ = LoadLibraryA(path.c_str());
#endif
        if (handle_ == nullptr) {
            return;
        }
        entry_ = reinterpret_cast<RetrieveFunction>(
            reinterpret_cast<void*>(GetProcAddress(handle_, kExportName)));
        if (entry_ != nullptr) {
            entryResult_ = entry_(handle_, &identifier_, &create_);
        }
    }
    ~Module() {
        if (handle_ != nullptr) {
            FreeLibrary(handle_);
        }
    }
    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;

    bool ok() const {
        return create_ != nullptr && identifier_ != nullptr;
    }
    HMODULE handle() const {
        return handle_;
    }
    RetrieveFunction entry() const {
        return entry_;
    }
    int entryResult() const {
        return entryResult_;
    }
    const char* identifier() const {
        return identifier_;
    }
    CreateEffect create() const {
        return create_;
    }

    std::string description() const {
        char buffer[64] = {};
        create_(buffer);
        return buffer;
    }
    // A new instance; its instance() is null when the module could not make one.
    Effect newEffect() const {
        return Effect(create_(nullptr));
    }

  private:
    HMODULE handle_ = nullptr;
    RetrieveFunction entry_ = nullptr;
    int entryResult_ = 0;
    const char* identifier_ = nullptr;
    CreateEffect create_ = nullptr;
};

} // namespace kwo_client
