// The reading primitives wherever their text falls in the stream buffer: well
// inside it, running into its end and refilled on the way, or starting just
// after a refill. Each must consume the same characters and give the same
// result in every position.
#include "scene/model_stream.hpp"
#include "support/model_text.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {
constexpr std::size_t kBuffer = ModelStream::kBufferBytes;

// What a read gave, followed by the token after it: "result value | next".
using Read = std::function<std::string(ModelStream&)>;

std::string resultName(ReadResult r) {
    switch (r) {
    case ReadResult::Ok:
        return "Ok";
    case ReadResult::End:
        return "End";
    case ReadResult::TooLong:
        return "TooLong";
    case ReadResult::Malformed:
        return "Malformed";
    case ReadResult::OutOfRange:
        return "OutOfRange";
    }
    return "?";
}

std::string nextToken(ModelStream& stream) {
    Token token;
    const ReadResult r = stream.readToken(token);
    return r == ReadResult::Ok ? std::string(token.text) : "<" + resultName(r) + ">";
}

std::string formatted(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
    return text;
}

const Read kNumber = [](ModelStream& s) {
    float value = -1.0f;
    const ReadResult r = s.readNumber(value);
    return resultName(r) + (r == ReadResult::Ok ? " " + formatted(value) : "");
};
const Read kInteger = [](ModelStream& s) {
    std::int32_t value = -1;
    const ReadResult r = s.readInteger(value);
    return resultName(r) + (r == ReadResult::Ok ? " " + std::to_string(value) : "");
};
const Read kToken = [](ModelStream& s) {
    Token token;
    const ReadResult r = s.readToken(token);
    return resultName(r) + (r == ReadResult::Ok ? " " + std::string(token.text) : "");
};
const Read kTextToColon = [](ModelStream& s) {
    Token token;
    const ReadResult r = s.readTextToColon(token);
    return resultName(r) + (r == ReadResult::Ok ? " [" + std::string(token.text) + "]" : "");
};
const Read kSkipPastA = [](ModelStream& s) { return resultName(s.skipPast('A')); };
const Read kSeekFace = [](ModelStream& s) {
    Token token;
    const ReadResult r = s.seekToken(token, "Face", 4);
    return resultName(r) + (r == ReadResult::Ok ? " " + std::string(token.text) : "");
};

struct Case {
    const char* what;
    const Read* read;
    std::string text;        // followed in the file by " end"
    std::string expected;    // what the read gives, " | ", the next token
    bool reachesEnd = false; // only a read that runs out of file reaches its end
};

const std::string k79 = std::string(79, 'k');
const std::string kOne79 = "1." + std::string(77, '0');
// Longer than the stream's buffer.
const std::string kRun = std::string(ModelStream::kBufferBytes + 5000, ' ');
const std::string kZeros = std::string(ModelStream::kBufferBytes + 5000, '0');

const Case kCases[] = {
    {"number", &kNumber, "1.5", "Ok 1.5 | end"},
    {"number", &kNumber, "-0.25", "Ok -0.25 | end"},
    {"number", &kNumber, "+3", "Ok 3 | end"},
    {"number", &kNumber, "12e3", "Ok 12000 | end"},
    {"number", &kNumber, "1e+2", "Ok 100 | end"},
    {"number", &kNumber, "2.5E-1", "Ok 0.25 | end"},
    {"number", &kNumber, "7ex", "Ok 7 | ex"},
    {"number", &kNumber, "7e+x", "Ok 7 | e+x"},
    {"number", &kNumber, ".5", "Ok 0.5 | end"},
    {"number", &kNumber, "5.", "Ok 5 | end"},
    {"number", &kNumber, "3:", "Ok 3 | :"},
    {"number", &kNumber, "-.x", "Malformed | x"},
    {"number", &kNumber, "+q", "Malformed | q"},
    {"number", &kNumber, "1e39", "Ok inf | end"},
    {"number", &kNumber, "-1e39", "Ok -inf | end"},
    {"number", &kNumber, "1e-50", "Ok 0 | end"},
    {"number", &kNumber, kOne79, "Ok 1 | end"},
    {"number", &kNumber, kOne79 + "0", "TooLong | end"},
    {"number", &kNumber, "7E+3", "Ok 7000 | end"},
    {"number", &kNumber, "1.5.5", "Ok 1.5 | .5"},
    {"number", &kNumber, "-", "Malformed | end"},
    {"number", &kNumber, "e5", "Malformed | e5"},
    {"number", &kNumber, kOne79 + "e1", "TooLong | end"},
    {"number", &kNumber, "1" + kZeros + ".5e-3x", "TooLong | x"},
    {"number", &kNumber, "2e" + kZeros + "1x", "TooLong | x"},
    {"number", &kNumber, kRun + "2.5", "Ok 2.5 | end"},
    {"integer", &kInteger, "42", "Ok 42 | end"},
    {"integer", &kInteger, "-17", "Ok -17 | end"},
    {"integer", &kInteger, "+5", "Ok 5 | end"},
    {"integer", &kInteger, "12:", "Ok 12 | :"},
    {"integer", &kInteger, "2147483647", "Ok 2147483647 | end"},
    {"integer", &kInteger, "-2147483648", "Ok -2147483648 | end"},
    {"integer", &kInteger, "2147483648", "OutOfRange | end"},
    {"integer", &kInteger, "99999999999999999999", "OutOfRange | end"},
    {"integer", &kInteger, "-x", "Malformed | x"},
    {"integer", &kInteger, "x", "Malformed | x"},
    {"integer", &kInteger, kZeros + "7:", "Ok 7 | :"},
    {"integer", &kInteger, "1" + kZeros, "OutOfRange | end"},
    {"integer", &kInteger, kRun + "-3", "Ok -3 | end"},
    {"token", &kToken, "Vertex", "Ok Vertex | end"},
    {"token", &kToken, "A:0\tB:1", "Ok A:0 | B:1"},
    {"token", &kToken, k79, "Ok " + k79 + " | end"},
    {"token", &kToken, k79 + "kz", "TooLong | kz"},
    {"token", &kToken, kRun + "x", "Ok x | end"},
    {"seek", &kSeekFace, "Fac x\tFaces", "Ok Faces | end"},
    {"seek", &kSeekFace, "x " + k79 + "kz Face", "TooLong | kz"},
    {"seek", &kSeekFace, kRun + "Face", "Ok Face | end"},
    {"text to colon", &kTextToColon, "  X: 1", "Ok [  X] | :"},
    {"text to colon", &kTextToColon, ":", "Ok [] | :"},
    {"text to colon", &kTextToColon, k79 + ":", "Ok [" + k79 + "] | :"},
    {"text to colon", &kTextToColon, k79 + "kz:", "TooLong | kz:"},
    {"skip past", &kSkipPastA, "  xA:0", "Ok | :0"},
    {"skip past", &kSkipPastA, "xyz", "End | <End>", true},
    {"skip past", &kSkipPastA, kZeros + "A:0", "Ok | :0"},
};

// Texts that end the file.
const Case kAtTheEnd[] = {
    {"number", &kNumber, "-2.5", "Ok -2.5 | <End>", true},
    {"number", &kNumber, "5.", "Ok 5 | <End>", true},
    // Looking past an exponent's letter for its digits does not reach the end.
    {"number", &kNumber, "7e", "Ok 7 | e"},
    {"number", &kNumber, "7e-", "Ok 7 | e-"},
    {"number", &kNumber, "-", "Malformed | <End>", true},
    {"integer", &kInteger, "42", "Ok 42 | <End>", true},
    {"integer", &kInteger, "+", "Malformed | <End>", true},
    {"token", &kToken, "x", "Ok x | <End>", true},
    {"token", &kToken, k79, "Ok " + k79 + " | <End>", true},
    {"token", &kToken, k79 + "k", "TooLong | k"},
    {"token", &kToken, "  ", "End | <End>", true},
    {"text to colon", &kTextToColon, "a b", "Ok [a b] | <End>", true},
    {"text to colon", &kTextToColon, k79, "Ok [" + k79 + "] | <End>", true},
    {"text to colon", &kTextToColon, k79 + "k", "TooLong | k"},
    // A matching token that ends the file still ends the seek at the end.
    {"seek", &kSeekFace, "x Face", "End | <End>", true},
    {"seek", &kSeekFace, "x Face\n", "Ok Face | <End>"},
    {"skip past", &kSkipPastA, "xyzA", "Ok | <End>"},
};

// A file of `lead` filler characters, a '#' and the text. Seeking to
// lead + 1 - offset and skipping past the '#' starts the read `offset`
// characters into the stream's first buffer.
class FileWithLead {
  public:
    FileWithLead(std::size_t lead, const std::string& text) : path_(uniqueModelPath()) {
        file_ = std::fopen(path_.string().c_str(), "w+b");
        const std::string content = std::string(lead, 'p') + "#" + text;
        if (file_ != nullptr) {
            std::fwrite(content.data(), 1, content.size(), file_);
        }
    }
    ~FileWithLead() {
        if (file_ != nullptr) {
            std::fclose(file_);
        }
        std::filesystem::remove(path_);
    }
    FileWithLead(const FileWithLead&) = delete;
    FileWithLead& operator=(const FileWithLead&) = delete;

    std::FILE* at(long position) {
        std::fseek(file_, position, SEEK_SET);
        return file_;
    }
    bool ok() const { return file_ != nullptr; }

  private:
    std::filesystem::path path_;
    std::FILE* file_ = nullptr;
};

// Where reads start: near the start, and every offset from far enough before
// the end of the first buffer that the longest text ends inside it to just
// after it.
std::vector<std::size_t> startOffsets() {
    std::vector<std::size_t> offsets{1, 2, 3};
    for (std::size_t offset = kBuffer - 100; offset <= kBuffer + 2; ++offset) {
        offsets.push_back(offset);
    }
    return offsets;
}

template <std::size_t N>
void readAtEveryOffset(const Case (&cases)[N], const std::string& tail) {
    const std::vector<std::size_t> offsets = startOffsets();
    const std::size_t lead = offsets.back();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + " \"" + c.text.substr(0, 100) + "\"");
        FileWithLead file(lead, c.text + tail);
        ASSERT_TRUE(file.ok());
        std::optional<std::uint64_t> readLength; // what the read consumes, the same everywhere
        for (std::size_t offset : offsets) {
            SCOPED_TRACE(testing::Message() << "starting " << offset << " into the buffer");
            ModelStream stream(file.at(static_cast<long>(lead + 1 - offset)));
            ASSERT_EQ(stream.skipPast('#'), ReadResult::Ok);
            EXPECT_EQ(stream.consumed(), offset);
            const std::string got = (*c.read)(stream);
            EXPECT_EQ(stream.consumed() - offset, readLength.value_or(stream.consumed() - offset));
            readLength = stream.consumed() - offset;
            EXPECT_EQ(stream.atEnd(), c.reachesEnd);
            EXPECT_EQ(got + " | " + nextToken(stream), c.expected);
        }
    }
}
} // namespace

TEST(ModelStream, ReadsTheSameWhereverTheBufferEnds) {
    readAtEveryOffset(kCases, " end");
}

TEST(ModelStream, ReadsEndingTheFileReachTheEndWhereverTheBufferEnds) {
    readAtEveryOffset(kAtTheEnd, "");
}

// A number ending on the file's last character still converts, and the read
// reaches the end of the file, whichever way it went.
TEST(ModelStream, NumberEndingTheFileReachesTheEnd) {
    for (std::size_t length : {std::size_t{5}, kBuffer - 3, kBuffer - 2, kBuffer, kBuffer + 7}) {
        SCOPED_TRACE(length);
        const std::string text = std::string(length - 4, ' ') + "-2.5";
        const std::filesystem::path path = uniqueModelPath();
        std::FILE* file = std::fopen(path.string().c_str(), "w+b");
        ASSERT_NE(file, nullptr);
        std::fwrite(text.data(), 1, text.size(), file);
        std::rewind(file);
        {
            ModelStream stream(file);
            float value = 0.0f;
            EXPECT_EQ(stream.readNumber(value), ReadResult::Ok);
            EXPECT_EQ(value, -2.5f);
            EXPECT_TRUE(stream.atEnd());
        }
        std::fclose(file);
        std::filesystem::remove(path);
    }
}

// Numbers as coordinates come: every text converts to the float that
// std::from_chars gives, the nearest one, whichever way the conversion went.
// Among them texts whose double lies halfway between two floats, where the
// nearest float depends on digits a double rounds away.
TEST(ModelStream, NumbersConvertToTheNearestFloat) {
    std::vector<std::string> texts = {
        "16777217", "16777219", "0.1", "3.4028235", "340282350000000", "0.000000001", "1.00000006",
        "1.000000059604645", "999999999999999", "0.00000000000000000000001", "123456789012345.6",
        "8388608.5", "-0", "00012.5000",
        // Their doubles lie halfway between two floats.
        "0.16379464417696", "0.00000193361495348654", "0.00933152949437499", "-0.606134444475174"};
    std::mt19937 random(23);
    std::uniform_int_distribution<int> length(1, 18);
    std::uniform_int_distribution<int> digit(0, 9);
    for (int i = 0; i < 20000; ++i) {
        std::string text = random() % 4 == 0 ? "-" : "";
        const int digits = length(random);
        const int point = static_cast<int>(random() % static_cast<unsigned>(digits + 1));
        for (int d = 0; d < digits; ++d) {
            if (d == point && d > 0) {
                text += '.';
            }
            text += static_cast<char>('0' + digit(random));
        }
        texts.push_back(text);
    }
    std::string file;
    for (const std::string& t : texts) {
        file += t + " ";
    }
    const std::filesystem::path path = uniqueModelPath();
    std::FILE* f = std::fopen(path.string().c_str(), "w+b");
    ASSERT_NE(f, nullptr);
    std::fwrite(file.data(), 1, file.size(), f);
    std::rewind(f);
    {
        ModelStream stream(f);
        for (const std::string& t : texts) {
            float got = 0.0f;
            ASSERT_EQ(stream.readNumber(got), ReadResult::Ok) << t;
            const bool negative = t[0] == '-';
            float want = 0.0f;
            std::from_chars(t.data() + (negative ? 1 : 0), t.data() + t.size(), want);
            want = negative ? -want : want;
            ASSERT_EQ(std::bit_cast<std::uint32_t>(got), std::bit_cast<std::uint32_t>(want)) << t;
        }
    }
    std::fclose(f);
    std::filesystem::remove(path);
}
