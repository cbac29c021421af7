#include "fence_reply.hpp"

#include "fence_supervisor.hpp"
#include "import/model_import.hpp"
#include "import/records_codec.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace kwo_host {

kwo_import::SourceRecords replyOf(const std::string& bytes, const std::filesystem::path& file) {
    std::uint64_t length = 0;
    if (bytes.size() < sizeof length + 1) {
        readerCrashed(file, "it ended without its records");
    }
    std::memcpy(&length, bytes.data(), sizeof length);
    if (length != bytes.size() - sizeof length) {
        readerCrashed(file, "its reply was cut short");
    }
    const char kind = bytes[sizeof length];
    const std::string_view body = std::string_view(bytes).substr(sizeof length + 1);
    if (kind == kFailureReply) {
        throw kwo_import::ImportFailure(std::string(body));
    }
    return kwo_import::decodeRecords(body);
}

std::string replyHead(char kind, const std::string& body) {
    const std::uint64_t length = body.size() + 1;
    std::string head(reinterpret_cast<const char*>(&length), sizeof length);
    head += kind;
    return head;
}

void reserveForReply(std::string& bytes) {
    std::uint64_t length = 0;
    if (bytes.size() >= sizeof length && bytes.capacity() < (std::size_t{1} << 20)) {
        std::memcpy(&length, bytes.data(), sizeof length);
        bytes.reserve(static_cast<std::size_t>(
            std::min<std::uint64_t>(length + sizeof length, std::uint64_t{1} << 33)));
    }
}

} // namespace kwo_host
