// Reading model text in tests: the text goes through a real temporary file,
// the way the effect hands the reader an open file.
#pragma once

#include "scene/model_reader.hpp"
#include "scene/scene.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

struct ReadOutcome {
    const char* failure = nullptr; // null when the read succeeded
    std::string output;            // what the reader printed
    ShadeMode mode = 0;            // the mode value after the read
};

inline ReadOutcome readModelText(Scene& scene, const std::string& text,
                                 ShadeMode mode = shade::wireFrame) {
    std::FILE* file = std::tmpfile();
    EXPECT_NE(file, nullptr);
    std::fwrite(text.data(), 1, text.size(), file);
    std::rewind(file);
    testing::internal::CaptureStdout();
    ReadOutcome outcome;
    outcome.failure = readScene(scene, file, mode);
    outcome.output = testing::internal::GetCapturedStdout();
    outcome.mode = mode;
    std::fclose(file);
    return outcome;
}
