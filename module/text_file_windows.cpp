#include "module/text_file.hpp"

std::FILE* openTextFile(const char* path) {
    return std::fopen(path, "rt");
}
