// The source's records as bytes and back, for the pipe between two runs of
// the same program (the reader's child and kwo-host): native byte order,
// counts before what they count.
#pragma once

#include "source_records.hpp"

#include <string>
#include <string_view>

namespace kwo_import {

std::string encodeRecords(const SourceRecords& records);
// Throws ImportFailure when the bytes are not whole records.
SourceRecords decodeRecords(std::string_view bytes);

} // namespace kwo_import
