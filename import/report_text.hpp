// What an import did, in words, as kwo-host prints it and the page shows it.
#pragma once

#include "model_import.hpp"

#include <string>
#include <vector>

namespace kwo_import {

// "NAME: 3 meshes, 1,200 triangles; up axis y (...)", then a line for each
// thing dropped or changed.
std::vector<std::string> describeImport(const std::string& name, const ImportReport& report);

} // namespace kwo_import
