// Texts of the model folder and of model paths. Model names come from stored
// settings blocks, which are outside input: a name is used only when it is a
// plain file name inside the model folder.
#pragma once

#include <cstddef>

namespace orx_module {

// A model name and its terminator.
inline constexpr int kModelNameSize = 262;

// False for a name with a path separator, a drive or stream colon, a name made
// only of dots and spaces, or a name of a Windows device (CON, NUL, COM1...).
bool isPlainFileName(const char* name);

// folder + name into out, when both fit with the terminator; false otherwise.
bool joinPath(char* out, std::size_t capacity, const char* folder, const char* name);

// A folder that model files are opened and listed in: one that ends in its
// backslash. A module that could not tell its own file has none (an empty
// text, or a cut path without a backslash), and then reads no file at all
// rather than one relative to the current folder.
bool isModelFolder(const char* folder);
// joinPath, for a model folder only.
bool joinModelPath(char* out, std::size_t capacity, const char* folder, const char* name);

// Cuts a module path back to its last backslash, which stays; a path without
// one keeps its first character.
void cutToFolder(char* path);

} // namespace orx_module
