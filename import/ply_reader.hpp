// PLY files, read by the import itself: assimp 5.2 keeps only one triangle of
// a file that holds its surface as triangle strips (an element "tristrips"
// with a list "vertex_indices", -1 between strips, as range scans often do),
// and reads past the end of a binary file that is cut short. What is read:
// the x, y, z of every vertex, the polygons of a "face" element (as fans: a
// PLY's polygons are convex by habit) and the strips. ASCII, little- and
// big-endian files; every count and index is checked against the file as it
// is read, so a count the file cannot hold ends the read where its data ends.
#pragma once

#include "source_records.hpp"

#include <filesystem>
#include <string>

namespace kwo_import {

// The file as the records of one triangle mesh, placed once as it is. The
// joins between strips (a triangle that names one vertex twice) are left out.
// Throws ImportFailure.
SourceRecords readPly(const std::filesystem::path& file);
// The same from the file's bytes.
SourceRecords readPlyBytes(const std::string& bytes);

} // namespace kwo_import
