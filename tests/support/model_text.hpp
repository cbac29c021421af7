// Reading model text in tests: the text goes through a real file, the way the
// effect hands the reader an open file. Each file gets a name of its own in
// the temporary folder, so test processes running side by side never share
// one (tmpfile() is not safe for that on every C library).
#pragma once

#include "scene/model_reader.hpp"
#include "scene/scene.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

struct ReadOutcome {
    const char* failure = nullptr; // null when the read succeeded
    std::string output;            // what the reader printed
    ShadeMode mode = 0;            // the mode value after the read
};

inline std::filesystem::path uniqueModelPath() {
    static const unsigned process = std::random_device{}();
    static std::atomic<unsigned> serial{0};
    return std::filesystem::temp_directory_path() /
           ("orx-model-" + std::to_string(process) + "-" + std::to_string(serial++) + ".asc");
}

inline ReadOutcome readModelText(Scene& scene, const std::string& text,
                                 ShadeMode mode = shade::wireFrame) {
    const std::filesystem::path path = uniqueModelPath();
    std::FILE* file = std::fopen(path.string().c_str(), "w+b");
    ReadOutcome outcome;
    if (file == nullptr) {
        ADD_FAILURE() << "cannot create " << path;
        return outcome;
    }
    std::fwrite(text.data(), 1, text.size(), file);
    std::rewind(file);
    testing::internal::CaptureStdout();
    outcome.failure = readScene(scene, file, mode);
    outcome.output = testing::internal::GetCapturedStdout();
    outcome.mode = mode;
    std::fclose(file);
    std::filesystem::remove(path);
    return outcome;
}

// The text of one of the project's sample models in models/, by its name
// without the extension.
inline std::string sampleModel(const std::string& name) {
    std::ifstream in(std::filesystem::path(ORX_SOURCE_DIR) / "models" / (name + ".asc"),
                     std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_FALSE(text.str().empty()) << name;
    return text.str();
}
