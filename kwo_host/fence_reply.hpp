// The fenced read's reply, the child's standard output: its length (eight
// bytes, as the machine holds them), then 'R' and the source's records or
// 'F' and the reader's own message.
#pragma once

#include "import/source_records.hpp"

#include <filesystem>
#include <string>

namespace kwo_host {

inline constexpr char kRecordsReply = 'R';
inline constexpr char kFailureReply = 'F';

// The length and the kind, written before the body.
std::string replyHead(char kind, const std::string& body);

// Room for the whole reply once its length has come: a large model's
// records are hundreds of megabytes.
void reserveForReply(std::string& bytes);

// What the child wrote, read back: records, or the reader's own failure as
// an ImportFailure; a reply cut short is a crash of the reader of file.
kwo_import::SourceRecords replyOf(const std::string& bytes, const std::filesystem::path& file);

} // namespace kwo_host
