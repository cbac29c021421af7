/*
 * Frames the child's reply and takes it apart again in the parent. The child writes replyHead and
 * then the body; the parent passes each piece to gatherReply until the pipe ends or the bound is
 * passed, and hands the bytes to replyOf. Both calls need the same `most`, from mostReplyBytes, or
 * an oversized reply would be reported as something else.
 */
#include "fence_reply.hpp"

#include "fence_supervisor.hpp"
#include "files/printable_text.hpp"
#include "import/count_text.hpp"
#include "import/imported_model.hpp"
#include "import/records_codec.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>

namespace kwo_host {

namespace {

constexpr std::size_t kLengthBytes = sizeof(std::uint64_t);

// counted takes a signed number, so a huge stated length is clamped rather than turned negative.
std::string bytesText(unsigned long long bytes) {
    return kwo_import::counted(static_cast<long long>(std::min<unsigned long long>(
                                   bytes, std::numeric_limits<long long>::max())),
                               "byte", "bytes");
}

} // namespace

std::string replyHead(char kind, const std::string& body) {
    // The kind byte is included: a body of 10 bytes has length 11 and a head of 9 bytes. A length
    // of 0 is therefore never written here.
    const std::uint64_t length = body.size() + 1;
    std::string head(reinterpret_cast<const char*>(&length), sizeof length);
    head += kind;
    return head;
}

unsigned long long mostReplyBytes(const FenceLimits& limits) {
    // A budget of 0 bytes stands for no bound.
    return limits.memoryBytes > 0 ? limits.memoryBytes / 2
                                  : std::numeric_limits<unsigned long long>::max();
}

bool gatherReply(std::string& bytes, const char* piece, std::size_t size, unsigned long long most) {
    bytes.append(piece, size);
    std::uint64_t length = 0;
    // The length may itself arrive in pieces. Once the capacity reaches 1 MiB the reservation is
    // not tried again.
    if (bytes.size() >= kLengthBytes && bytes.capacity() < (std::size_t{1} << 20)) {
        std::memcpy(&length, bytes.data(), kLengthBytes);
        const unsigned long long whole = std::min<unsigned long long>(length, most) + kLengthBytes;
        try {
            bytes.reserve(static_cast<std::size_t>(
                std::min<unsigned long long>(whole, std::numeric_limits<std::size_t>::max() / 2)));
        } catch (const std::bad_alloc&) {
            // The length is the child's word; without the room the reply still grows.
        }
    }
    // The size is compared first, since the subtraction would wrap while the length is incomplete.
    return bytes.size() <= kLengthBytes || bytes.size() - kLengthBytes <= most;
}

kwo_import::SourceRecords replyOf(std::string_view bytes, const std::filesystem::path& file,
                                  unsigned long long most) {
    if (bytes.size() < kLengthBytes) {
        readerCrashed(file, "it ended without its records");
    }
    std::uint64_t length = 0;
    std::memcpy(&length, bytes.data(), kLengthBytes);
    const std::string_view rest = bytes.substr(kLengthBytes);
    if (length == 0) {
        readerSentBroken(file, "its length is 0");
    }
    // Checked before the count of bytes, so that a reply gatherReply cut off is reported as too
    // large and not as incomplete.
    if (length > most) {
        readerSentBroken(file, "its length states " + bytesText(length) + ", more than the " +
                                   bytesText(most) + " the budget leaves for it");
    }
    if (rest.size() != length) {
        readerSentBroken(file, bytesText(rest.size()) + " came where its length states " +
                                   bytesText(length));
    }
    // There is a first byte: the length is not 0 and equals the size of rest.
    const char kind = rest[0];
    const std::string_view body = rest.substr(1);
    if (kind == kFailureReply) {
        throw kwo_import::ImportFailure(kwo_files::printableText(body, kMostReaderMessage));
    }
    if (kind != kRecordsReply) {
        readerSentBroken(file, "it is neither records nor a failure");
    }
    return kwo_import::decodeRecords(body);
}

} // namespace kwo_host
