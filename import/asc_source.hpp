// A model file of the effect's own format as the import's source: read with
// the effect's reader, so that a file the effect draws as a few pixels can be
// refitted like any other import.
#pragma once

#include "imported_model.hpp"

#include <filesystem>

namespace kwo_import {

// The meshes of the file in its own frame (the model file's: the third
// coordinate up), faces as the file winds them. Throws ImportFailure with the
// reader's message when it stops.
ImportedModel readAscModel(const std::filesystem::path& file);

} // namespace kwo_import
