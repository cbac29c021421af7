#include "stated_counts.hpp"

#include "confined_files.hpp"
#include "count_text.hpp"
#include "imported_model.hpp"

#include <cctype>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <string>

namespace kwo_import {

namespace {

using Bytes = unsigned long long;
constexpr Bytes kMost = std::numeric_limits<Bytes>::max();

// a * b + c, held at the largest value instead of wrapping.
Bytes saturated(Bytes a, Bytes b, Bytes c = 0) {
    if (b != 0 && a > (kMost - c) / b) {
        return kMost;
    }
    return a * b + c;
}

std::string bytesText(Bytes n) {
    return n == kMost ? "more bytes than can be counted"
                      : grouped(static_cast<long long>(n)) + (n == 1 ? " byte" : " bytes");
}

// Up to `most` bytes from `at`.
std::string bytesAt(std::FILE* in, Bytes at, std::size_t most) {
    std::string bytes(most, '\0');
    if (at > static_cast<Bytes>(std::numeric_limits<long>::max()) ||
        std::fseek(in, static_cast<long>(at), SEEK_SET) != 0) {
        return std::string();
    }
    bytes.resize(std::fread(bytes.data(), 1, most, in));
    return bytes;
}

// Opened as every read of the model opens it: a FIFO is refused unread.
std::string head(const std::filesystem::path& file, std::size_t most) {
    return bytesAt(openModelFile(file).get(), 0, most);
}

std::uint32_t littleEndian32(const std::string& bytes, std::size_t at) {
    const auto b = [&](std::size_t i) {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + i]));
    };
    return b(0) | b(1) << 8 | b(2) << 16 | b(3) << 24;
}

// `left`: the bytes after the header, or the file's size when `afterHeader` is false.
[[noreturn]] void refuse(const std::string& stated, Bytes needed, Bytes left,
                         bool afterHeader = true) {
    throw ImportFailure("its header states " + stated + ", which take at least " +
                        bytesText(needed) + "; the file has " + bytesText(left) +
                        (afterHeader ? " after its header" : ""));
}

std::string plural(Bytes n, const char* what) {
    return grouped(
               static_cast<long long>(std::min<Bytes>(n, std::numeric_limits<long long>::max()))) +
           " " + what;
}

// A binary STL: an 80-byte header, the count, then 50 bytes a triangle. An
// ASCII one starts with "solid" (some binary ones do too: assimp reads those
// as binary only when their size matches the count exactly).
void checkStl(const std::filesystem::path& file, Bytes size) {
    const std::string bytes = head(file, 84);
    std::size_t start = 0;
    while (start < bytes.size() && std::isspace(static_cast<unsigned char>(bytes[start]))) {
        ++start;
    }
    if (bytes.size() < 84 || bytes.compare(start, 5, "solid") == 0) {
        return;
    }
    const Bytes triangles = littleEndian32(bytes, 80);
    const Bytes needed = saturated(triangles, 50, 84);
    if (needed > size) {
        refuse(plural(triangles, "triangles"), needed, size, false);
    }
}

// GLB: a 12-byte header whose third word is the whole length, then chunks
// of a length word, a type word and that many bytes.
void checkGlb(const std::filesystem::path& file, Bytes size) {
    const FileHandle in = openModelFile(file);
    const std::string header = bytesAt(in.get(), 0, 12);
    if (header.size() < 12 || header.compare(0, 4, "glTF") != 0) {
        return;
    }
    const Bytes length = littleEndian32(header, 8);
    if (length > size) {
        throw ImportFailure("its header states a length of " + bytesText(length) +
                            "; the file has " + bytesText(size));
    }
    Bytes at = 12;
    std::string chunk;
    while (at + 8 <= size && (chunk = bytesAt(in.get(), at, 8)).size() == 8) {
        const Bytes chunkLength = littleEndian32(chunk, 0);
        if (at + 8 + chunkLength > size) {
            refuse("a chunk of " + bytesText(chunkLength) + " at byte " +
                       grouped(static_cast<long long>(at)),
                   at + 8 + chunkLength, size, false);
        }
        at += 8 + chunkLength;
    }
}

// Words of a text header, comments (from # to the line's end) left out.
class Words {
  public:
    explicit Words(const std::string& text) : text_(text) {}
    std::optional<std::string> next() {
        skipSpaceAndComments();
        if (at_ >= text_.size()) {
            return std::nullopt;
        }
        const std::size_t start = at_;
        while (at_ < text_.size() && !std::isspace(static_cast<unsigned char>(text_[at_])) &&
               text_[at_] != '#') {
            ++at_;
        }
        return text_.substr(start, at_ - start);
    }
    std::size_t at() const { return at_; }

  private:
    void skipSpaceAndComments() {
        while (at_ < text_.size()) {
            if (text_[at_] == '#') {
                while (at_ < text_.size() && text_[at_] != '\n') {
                    ++at_;
                }
            } else if (std::isspace(static_cast<unsigned char>(text_[at_]))) {
                ++at_;
            } else {
                return;
            }
        }
    }
    const std::string& text_;
    std::size_t at_ = 0;
};

// A count as digits only; nullopt for anything else.
std::optional<Bytes> countOf(const std::optional<std::string>& word) {
    if (!word || word->empty() || word->size() > 19 ||
        word->find_first_not_of("0123456789") != std::string::npos) {
        return std::nullopt;
    }
    return std::stoull(*word);
}

// OFF: the keyword (with its prefixes: C, N, ST, 4 and so on), then the
// vertex, face and edge counts. A vertex takes at least three numbers and
// their separators, a face at least its count and one.
void checkOff(const std::filesystem::path& file, Bytes size) {
    const std::string text = head(file, 4096);
    Words words(text);
    const std::optional<std::string> keyword = words.next();
    if (!keyword || keyword->size() < 3 || keyword->compare(keyword->size() - 3, 3, "OFF") != 0) {
        return;
    }
    const std::optional<Bytes> vertices = countOf(words.next());
    const std::optional<Bytes> faces = countOf(words.next());
    if (!vertices || !faces) {
        return;
    }
    const Bytes left = size - std::min<Bytes>(size, words.at());
    const Bytes needed = saturated(*vertices, 6, saturated(*faces, 2));
    if (needed > left + 1) {
        refuse(plural(*vertices, "vertices") + " and " + plural(*faces, "faces"), needed - 1, left);
    }
}

} // namespace

void checkStatedCounts(const std::filesystem::path& file, const std::string& extension) {
    std::error_code error;
    const Bytes size = std::filesystem::file_size(file, error);
    if (error) {
        return;
    }
    if (extension == ".stl") {
        checkStl(file, size);
    } else if (extension == ".glb") {
        checkGlb(file, size);
    } else if (extension == ".off") {
        checkOff(file, size);
    }
}

} // namespace kwo_import
