#include "ply_reader.hpp"

#include "clean_text.hpp"
#include "confined_files.hpp"
#include "imported_model.hpp"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace kwo_import {

namespace {

enum class Encoding { ascii, little, big };

// none serves twice: as the answer for an unknown type name, and as the count type of a property
// that is no list.
enum class Type { none, i8, u8, i16, u16, i32, u32, f32, f64 };

struct Property {
    std::string name;
    // The type of the value itself or, for a list, of each of its items.
    Type type = Type::none;
    Type countType = Type::none; // none unless a list
    bool isList() const { return countType != Type::none; }
};

struct Element {
    std::string name;
    std::uint64_t count = 0;
    // In header order, which is also the order of the values within each row of the data.
    std::vector<Property> properties;
};

struct Header {
    Encoding encoding = Encoding::ascii;
    std::vector<Element> elements;
    // Offset of the first byte after the line break that ends end_header.
    std::size_t dataStart = 0;
};

// An unknown name gives Type::none rather than an exception, so that addHeaderLine can quote the
// whole line in its message.
Type typeNamed(const std::string& name) {
    static const std::pair<const char*, Type> kNames[] = {
        {"char", Type::i8},    {"int8", Type::i8},     {"uchar", Type::u8},
        {"uint8", Type::u8},   {"short", Type::i16},   {"int16", Type::i16},
        {"ushort", Type::u16}, {"uint16", Type::u16},  {"int", Type::i32},
        {"int32", Type::i32},  {"uint", Type::u32},    {"uint32", Type::u32},
        {"float", Type::f32},  {"float32", Type::f32}, {"double", Type::f64},
        {"float64", Type::f64}};
    for (const auto& [text, type] : kNames) {
        if (name == text) {
            return type;
        }
    }
    return Type::none;
}

// The bytes a value takes in a binary file; text data never asks.
std::size_t sizeOf(Type type) {
    switch (type) {
    case Type::i8:
    case Type::u8:
        return 1;
    case Type::i16:
    case Type::u16:
        return 2;
    case Type::i32:
    case Type::u32:
    case Type::f32:
        return 4;
    case Type::f64:
        return 8;
    case Type::none:
        break;
    }
    return 0;
}

[[noreturn]] void malformed(const std::string& what) {
    throw ImportFailure("the PLY file is malformed: " + what);
}

// Counts, list lengths and indices are whole numbers; anything else in their
// place is a fault of the file, never a value to round.
[[noreturn]] void notWhole(const char* what, const std::string& text) {
    malformed(std::string(what) + " \"" + cleanText(text) + "\" is not a whole number");
}

[[noreturn]] void outOfRange(const char* what, const std::string& text) {
    malformed(std::string(what) + " \"" + cleanText(text) + "\" is out of range");
}

// 17 significant digits tell any two doubles apart. The longest result, such as
// -1.7976931348623157e+308, has 24 characters and fits the buffer.
std::string textOf(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

// 2^63 is a double exactly; every double below it converts to long long.
constexpr double kWholeLimit = 9223372036854775808.0;

long long wholeOf(double value, const char* what, const std::string& text) {
    // Infinities and NaN go first. 2.5 fails the second test, since it truncates to 2.
    if (!std::isfinite(value) || value != std::trunc(value)) {
        notWhole(what, text);
    }
    // Must precede the cast, which is undefined for a double outside the range of long long. The
    // bounds differ because -2^63 is a long long and 2^63 is not.
    if (value >= kWholeLimit || value < -kWholeLimit) {
        outOfRange(what, text);
    }
    return static_cast<long long>(value);
}

// A whole number written as one: digits, or a value such as 3.0 or 1e3 that is one.
long long wholeOfText(std::string_view text, const char* what) {
    long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Plain digits end here, exact over the whole range of long long. For "1e3" the parse stops at
    // the e, so the text goes on to strtod and comes back as 1000.
    if (end == text.data() + text.size() && error == std::errc()) {
        return value;
    }
    // Only for too many plain digits. "1e30" parses as 1 up to the e, passes this test and is
    // refused by wholeOf.
    if (error == std::errc::result_out_of_range) {
        outOfRange(what, std::string(text));
    }
    // strtod needs a terminating zero, which a string_view does not promise.
    const std::string copy(text);
    char* parsed = nullptr;
    const double asDouble = std::strtod(copy.c_str(), &parsed);
    // The test for empty text is needed: strtod would stop at its start, which is also its end,
    // and the text would pass as 0. An element line without a count arrives here that way.
    if (copy.empty() || parsed != copy.c_str() + copy.size()) {
        notWhole(what, copy);
    }
    return wholeOf(asDouble, what, copy);
}

std::uint64_t countOfText(std::string_view text, const char* what) {
    const long long count = wholeOfText(text, what);
    // A negative number is whole but no count; cast unchecked, -1 would become 2^64 - 1.
    if (count < 0) {
        outOfRange(what, std::string(text));
    }
    return static_cast<std::uint64_t>(count);
}

void addHeaderLine(Header& header, const std::string& line) {
    std::istringstream words(line);
    std::string keyword;
    words >> keyword;
    if (keyword == "format") {
        std::string kind;
        words >> kind;
        header.encoding = kind == "binary_little_endian" ? Encoding::little
                          : kind == "binary_big_endian"  ? Encoding::big
                                                         : Encoding::ascii;
    } else if (keyword == "element") {
        Element element;
        std::string count;
        words >> element.name >> count;
        element.count = countOfText(count, "an element count");
        header.elements.push_back(element);
    } else if (keyword == "property") {
        if (header.elements.empty()) {
            malformed("a property before any element");
        }
        Property property;
        std::string type;
        std::string countType;
        words >> type;
        if (type == "list") {
            words >> countType >> type;
            property.countType = typeNamed(countType);
        }
        words >> property.name;
        property.type = typeNamed(type);
        if (property.type == Type::none || (!countType.empty() && !property.isList())) {
            malformed("unknown property type in \"" + cleanText(line) + "\"");
        }
        header.elements.back().properties.push_back(property);
    }
}

Header parseHeader(const std::string& bytes) {
    Header header;
    std::size_t at = 0;
    while (true) {
        const std::size_t end = bytes.find('\n', at);
        if (end == std::string::npos) {
            malformed("the header has no end_header");
        }
        std::string line = bytes.substr(at, end - at);
        // Lets headers with Windows line ends match "end_header" and the keywords.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        // Moved on before the test below, so that at end_header it already points to the data.
        at = end + 1;
        if (line == "end_header") {
            header.dataStart = at;
            return header;
        }
        addHeaderLine(header, line);
    }
}

// The values of the data section, one at a time in file order.
class Values {
  public:
    Values(const std::string& bytes, std::size_t at, Encoding encoding)
        : bytes_(bytes), at_(at), encoding_(encoding) {}

    // The type counts only in binary data. In text the number is taken as written, so 300 passes
    // in a property declared uchar.
    double next(Type type) { return encoding_ == Encoding::ascii ? nextText() : nextBinary(type); }

    // A count, a list length or an index, as `what` in a message.
    long long nextWhole(Type type, const char* what) {
        // Text goes straight to an integer where it can, without a double in between. The binary
        // integer types have at most 32 bits, which a double holds exactly.
        if (encoding_ == Encoding::ascii) {
            return wholeOfText(nextWord(), what);
        }
        const double value = nextBinary(type);
        return wholeOf(value, what, textOf(value));
    }

  private:
    // The same characters strtod skips in the C locale, so nextWord and nextText part the words
    // alike.
    static bool isSpace(char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
    }

    std::string_view nextWord() {
        while (at_ < bytes_.size() && isSpace(bytes_[at_])) {
            ++at_;
        }
        const std::size_t start = at_;
        while (at_ < bytes_.size() && !isSpace(bytes_[at_]) && bytes_[at_] != '\0') {
            ++at_;
        }
        // Nothing was taken: either the data is at its end or a zero byte stands where a word
        // should begin.
        if (at_ == start) {
            malformed("the data ends early or holds a word that is no number");
        }
        return std::string_view(bytes_).substr(start, at_ - start);
    }

    double nextText() {
        // c_str() ends in a zero byte, so strtod stops at the end of the data at the latest.
        const char* start = bytes_.c_str() + at_;
        char* end = nullptr;
        const double value = std::strtod(start, &end);
        if (end == start) {
            malformed("the data ends early or holds a word that is no number");
        }
        // Moves only past what strtod used. After "1.5abc" the next read starts at "abc" and fails
        // there.
        at_ += static_cast<std::size_t>(end - start);
        return value;
    }

    double nextBinary(Type type) {
        const std::size_t size = sizeOf(type);
        // Checked before the copy, which would otherwise read past the end of a file cut short.
        if (at_ + size > bytes_.size()) {
            malformed("the data ends early");
        }
        unsigned char raw[8];
        std::memcpy(raw, bytes_.data() + at_, size);
        at_ += size;
        // Reverses when the file's byte order is not the machine's. On a little-endian machine a
        // big file gives true == true and is turned, a little one false == true and is left alone.
        if ((encoding_ == Encoding::big) == (std::endian::native == std::endian::little)) {
            std::reverse(raw, raw + size);
        }
        return decode(raw, type);
    }

    template <class T>
    static double as(const unsigned char* raw) {
        T value;
        // Copied rather than read through a cast pointer, as raw need not be aligned for T.
        std::memcpy(&value, raw, sizeof value);
        return static_cast<double>(value);
    }

    static double decode(const unsigned char* raw, Type type) {
        switch (type) {
        case Type::i8:
            return as<std::int8_t>(raw);
        case Type::u8:
            return as<std::uint8_t>(raw);
        case Type::i16:
            return as<std::int16_t>(raw);
        case Type::u16:
            return as<std::uint16_t>(raw);
        case Type::i32:
            return as<std::int32_t>(raw);
        case Type::u32:
            return as<std::uint32_t>(raw);
        case Type::f32:
            return as<float>(raw);
        case Type::f64:
        // Shares the path of f64 but does not occur: the header refuses unknown types, and a count
        // type is read only for lists.
        case Type::none:
            break;
        }
        return as<double>(raw);
    }

    const std::string& bytes_;
    std::size_t at_;
    Encoding encoding_;
};

// What the import keeps of the file: one mesh of its vertices and triangles.
class SurfaceReader {
  public:
    explicit SurfaceReader(SourceMesh& surface) : surface_(surface) {}

    void vertex(const Element& element, Values& values) {
        float p[3] = {0.0f, 0.0f, 0.0f};
        for (const Property& property : element.properties) {
            const double value = readScalarOrSkipList(property, values);
            if (!property.isList()) {
                if (property.name == "x")
                    p[0] = static_cast<float>(value);
                if (property.name == "y")
                    p[1] = static_cast<float>(value);
                if (property.name == "z")
                    p[2] = static_cast<float>(value);
            }
        }
        surface_.vertices.insert(surface_.vertices.end(), p, p + 3);
    }

    void polygonsOrStrips(const Element& element, Values& values, bool strips) {
        for (const Property& property : element.properties) {
            // A single value of that name does not count; it is read past like the other
            // properties.
            const bool indices = property.isList() && (property.name == "vertex_indices" ||
                                                       property.name == "vertex_index");
            if (!indices) {
                readScalarOrSkipList(property, values);
                continue;
            }
            // Emptied rather than made anew for each row, so that its memory is used again.
            list_.clear();
            const long long count = listLength(property, values);
            for (long long i = 0; i < count; ++i) {
                // Negative numbers are let through at this point, because in a strip they mark a
                // new start. index() refuses them in a triangle.
                list_.push_back(values.nextWhole(property.type, "a vertex index"));
            }
            strips ? addStrips() : addPolygon();
        }
    }

    // Static, so that readSurface can also pass over elements that add nothing to the surface. The
    // 0.0 for a list is only a filler; callers that use the result check isList() first.
    static double readScalarOrSkipList(const Property& property, Values& values) {
        if (!property.isList()) {
            return values.next(property.type);
        }
        const long long count = listLength(property, values);
        // Read item by item, since items in text have no fixed width to jump over.
        for (long long i = 0; i < count; ++i) {
            values.next(property.type);
        }
        return 0.0;
    }

    static long long listLength(const Property& property, Values& values) {
        const long long count = values.nextWhole(property.countType, "a list length");
        // Possible with a signed count type, or with a minus sign in text.
        if (count < 0) {
            malformed("a list length \"" + std::to_string(count) + "\" is out of range");
        }
        return count;
    }

  private:
    void addTriangle(long long a, long long b, long long c) {
        if (a == b || b == c || a == c) {
            return; // a join between strips, not a face
        }
        surface_.triangles.insert(surface_.triangles.end(), {index(a), index(b), index(c)});
    }

    std::uint32_t index(long long i) const {
        if (i < 0 || static_cast<std::size_t>(i) >= surface_.vertexCount()) {
            malformed("a face names vertex " + std::to_string(i) + " of " +
                      std::to_string(surface_.vertexCount()));
        }
        return static_cast<std::uint32_t>(i);
    }

    // Every other triangle of a strip runs the other way round; -1 starts a new strip.
    void addStrips() {
        std::size_t start = 0;
        for (std::size_t i = 0; i < list_.size(); ++i) {
            // Any negative number starts a new strip, not just -1.
            if (list_[i] < 0) {
                start = i + 1;
                continue;
            }
            // A strip has its first triangle at its third item.
            if (i < start + 2) {
                continue;
            }
            // Odd and even count from the strip's own start. The list 0 1 2 3 -1 4 5 6 gives
            // (0,1,2), then (2,1,3) with the first two swapped, and after the break (4,5,6),
            // unswapped although its last item stands at place 7.
            if ((i - start) % 2 == 0) {
                addTriangle(list_[i - 2], list_[i - 1], list_[i]);
            } else {
                addTriangle(list_[i - 1], list_[i - 2], list_[i]);
            }
        }
    }

    // A fan around the first corner: 0 1 2 3 gives (0,1,2) and (0,2,3). Fewer than three corners
    // give nothing.
    void addPolygon() {
        for (std::size_t i = 2; i < list_.size(); ++i) {
            addTriangle(list_[0], list_[i - 1], list_[i]);
        }
    }

    SourceMesh& surface_;
    std::vector<long long> list_;
};

SourceMesh readSurface(const std::string& bytes) {
    const Header header = parseHeader(bytes);
    Values values(bytes, header.dataStart, header.encoding);
    SourceMesh surface;
    SurfaceReader reader(surface);
    for (const Element& element : header.elements) {
        // An element of no properties takes no bytes, whatever its count says.
        const std::uint64_t count = element.properties.empty() ? 0 : element.count;
        for (std::uint64_t i = 0; i < count; ++i) {
            if (element.name == "vertex") {
                reader.vertex(element, values);
            } else if (element.name == "tristrips" || element.name == "face") {
                reader.polygonsOrStrips(element, values, element.name == "tristrips");
            } else {
                for (const Property& property : element.properties) {
                    SurfaceReader::readScalarOrSkipList(property, values);
                }
            }
        }
    }
    surface.triangleCount = static_cast<long long>(surface.triangles.size() / 3);
    return surface;
}

} // namespace

SourceRecords readPly(const std::filesystem::path& file) {
    return readPlyBytes(modelFileBytes(file));
}

SourceRecords readPlyBytes(const std::string& bytes) {
    SourceRecords records;
    records.meshes.push_back(readSurface(bytes));
    records.instances.push_back({0, kInPlace, ""});
    return records;
}

} // namespace kwo_import
