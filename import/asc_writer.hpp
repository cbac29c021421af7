// Writing a model in the text layout of the classic 3D exporter's ASCII scene
// files, which the effect's reader scans: a header, then per mesh its name,
// the "Tri-mesh," line with the counts, "Vertex list:" and "Face list:" with
// the A:, B: and C: indices and the edge flags. Numbers are the shortest
// decimal texts that read back as the same floats. No token and no text
// between colons is longer than the reader's 79 characters.
#pragma once

#include "import_progress.hpp"
#include "imported_model.hpp"

#include <cstdio>
#include <stdexcept>
#include <string>

namespace kwo_import {

// The file would not take what was written: the system's reason, "No space
// left on device".
struct WriteFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The longest name the reader passes over as one token with its quotes.
inline constexpr std::size_t kLongestObjectName = 77;

// The name as the file gives it: white space and the characters outside
// printable ASCII become '_', quotes become '\'', at most the longest
// length; an empty name becomes "Object_N" (N from 1).
std::string objectName(const std::string& name, std::size_t meshIndex);

// Room for any vertex or face line: numbers of up to 20 digits and the labels.
inline constexpr std::size_t kLineCapacity = 160;

// "Vertex 0:  X: -80     Y: -80     Z: -80" and its line break into `out`
// (kLineCapacity bytes), closer together where the numbers are long, so the
// line keeps within 79 characters; returns its length.
std::size_t vertexLine(char* out, std::size_t index, float x, float y, float z);

// The whole model, reporting the faces written as a "writing" stage and
// checking in between chunks; throws WriteFailure when the file cannot take
// it.
void writeAsc(const ImportedModel& model, std::FILE* file, ImportProgress& progress);

} // namespace kwo_import
