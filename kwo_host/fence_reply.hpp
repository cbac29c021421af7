// The fenced read's reply, the child's standard output: its length (eight
// bytes, as the machine holds them), then 'R' and the source's records or
// 'F' and the reader's own message. Nothing in it is trusted: a reader that
// a file has taken over writes what it likes, so every length and count is
// held against the bytes that came and against the budget.
#pragma once

#include "fence_limits.hpp"
#include "import/source_records.hpp"

#include <filesystem>
#include <string>
#include <string_view>

namespace kwo_host {

inline constexpr char kRecordsReply = 'R';
inline constexpr char kFailureReply = 'F';
// The reader's own message is a sentence and its quote (clean_text.hpp).
inline constexpr std::size_t kMostReaderMessage = 600;

// The length and the kind, written before the body.
std::string replyHead(char kind, const std::string& body);

// The most bytes a reply may hold under the budget: the parent holds it and
// the records decoded from it at once, as the child held the records and
// their bytes.
unsigned long long mostReplyBytes(const FenceLimits& limits);

// Adds a piece of the reply as it comes, with room for the whole reply once
// its length has come (a large model's records are hundreds of megabytes),
// up to `most` bytes. False once the reply holds more than `most` bytes
// after its length: more than the budget holds, which replyOf says.
bool gatherReply(std::string& bytes, const char* piece, std::size_t size, unsigned long long most);

// What the child wrote, read back: records, or the reader's own failure as
// an ImportFailure, its text cleaned and cut to kMostReaderMessage. A reply
// that is not whole, or more than `most` bytes, is the reader's failure
// (readerCrashed, readerSentBroken); broken records are an ImportFailure.
kwo_import::SourceRecords replyOf(std::string_view bytes, const std::filesystem::path& file,
                                  unsigned long long most);

} // namespace kwo_host
