#include "scene/model_stream.hpp"

#include "scene/float_text.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <system_error>

namespace {
// The six white-space characters, looked up rather than compared one by one.
constexpr std::array<bool, 256> kWhiteSpace = [] {
    std::array<bool, 256> table{};
    for (unsigned char c : {' ', '\t', '\n', '\v', '\f', '\r'}) {
        table[c] = true;
    }
    return table;
}();

bool isDigit(int c) {
    return c >= '0' && c <= '9';
}

// Decimal exponent of the leading digit of a number text without its sign,
// saturated; only its sign matters when the text is out of a float's range.
long decimalMagnitude(const char* text) {
    long magnitude = 0;
    const char* p = text;
    while (*p == '0') {
        ++p;
    }
    while (isDigit(*p)) {
        ++magnitude;
        ++p;
    }
    if (*p == '.') {
        ++p;
        if (magnitude == 0) {
            while (*p == '0') {
                --magnitude;
                ++p;
            }
        }
        while (isDigit(*p)) {
            ++p;
        }
    }
    if (*p == 'e' || *p == 'E') {
        const long exponent = std::strtol(p + 1, nullptr, 10); // saturates at LONG_MIN/MAX
        if (exponent > 0 && magnitude > std::numeric_limits<long>::max() - exponent) {
            return std::numeric_limits<long>::max();
        }
        if (exponent < 0 && magnitude < std::numeric_limits<long>::min() - exponent) {
            return std::numeric_limits<long>::min();
        }
        magnitude += exponent;
    }
    return magnitude;
}

// Powers of ten that a double holds exactly.
constexpr std::array<double, 23> kExactPowersOfTen = [] {
    std::array<double, 23> powers{};
    double p = 1.0;
    for (double& power : powers) {
        power = p;
        p *= 10.0;
    }
    return powers;
}();

// The float nearest a decimal text without its sign, as from_chars gives it,
// for the texts that take one exact double operation: at most 15 significant
// digits and a power of ten that a double holds. The quotient or product is
// then the double nearest the text's value, and rounding that to float gives
// the float nearest the value unless the double lies exactly halfway between
// two floats, where the text's own digits would have to decide. Those, and
// results outside the normal float range, are left to from_chars.
bool toFloatExactly(const char* first, const char* last, float& value) {
    std::uint64_t digits = 0;
    int significant = 0;
    int exponent = 0;
    const char* p = first;
    for (; p != last && isDigit(*p); ++p) {
        if (digits != 0 || *p != '0') {
            digits = digits * 10 + static_cast<unsigned>(*p - '0');
            ++significant;
        }
    }
    if (p != last && *p == '.') {
        for (++p; p != last && isDigit(*p); ++p) {
            if (digits != 0 || *p != '0') {
                digits = digits * 10 + static_cast<unsigned>(*p - '0');
                ++significant;
            }
            --exponent;
        }
    }
    if (p != last || significant > 15 || exponent < -22) {
        return false; // an exponent part, too many digits or too small a power
    }
    const double d =
        static_cast<double>(digits) / kExactPowersOfTen[static_cast<std::size_t>(-exponent)];
    constexpr double kSmallestNormal = 1.1754943508222875e-38; // 2^-126
    constexpr double kLargestExact = 1.7014118346046923e38;    // 2^127
    if (d != 0.0 && (d < kSmallestNormal || d >= kLargestExact)) {
        return false;
    }
    // Below float precision a double keeps 29 more bits; halfway is the top one alone.
    constexpr std::uint64_t kBelowFloat = (std::uint64_t{1} << 29) - 1;
    // memcpy rather than std::bit_cast, which not every C++ library has (libc++ 14).
    std::uint64_t bits = 0;
    std::memcpy(&bits, &d, sizeof bits);
    if ((bits & kBelowFloat) == std::uint64_t{1} << 28) {
        return false;
    }
    value = static_cast<float>(d);
    return true;
}

// The text of a number as it is read: its first 79 characters and whether
// there were more.
struct NumberText {
    char text[Token::kCapacity];
    std::size_t length = 0;
    bool tooLong = false;

    void append(unsigned char c) {
        if (length < Token::kCapacity - 1) {
            text[length++] = static_cast<char>(c);
        } else {
            tooLong = true;
        }
    }
};

// Converts a decimal number text independently of the process locale.
float toFloat(NumberText& number) {
    number.text[number.length] = '\0';
    const char* text = number.text;
    const bool negative = text[0] == '-';
    const char* first = (text[0] == '-' || text[0] == '+') ? text + 1 : text;
    const char* last = text + number.length;
    float value = 0.0f;
    if (toFloatExactly(first, last, value)) {
        return negative ? -value : value;
    }
    const auto result = readFloatText(first, last, value);
    if (result.ec == std::errc::result_out_of_range) {
        value = decimalMagnitude(first) > 0 ? std::numeric_limits<float>::infinity() : 0.0f;
    }
    return negative ? -value : value;
}

bool isSign(int c) {
    return c == '-' || c == '+';
}

// Past 2^31 the digits cannot fit either end of the int32 range; stop growing there.
constexpr std::int64_t kMagnitudeLimit = (std::int64_t{1} << 31) + 1;

ReadResult toInt32(bool negative, std::int64_t magnitude, std::int32_t& value) {
    const std::int64_t signedValue = negative ? -magnitude : magnitude;
    if (signedValue < std::numeric_limits<std::int32_t>::min() ||
        signedValue > std::numeric_limits<std::int32_t>::max()) {
        return ReadResult::OutOfRange;
    }
    value = static_cast<std::int32_t>(signedValue);
    return ReadResult::Ok;
}

// Token::startsWith on the run of `length` characters at text, as if it were
// copied into a token first.
bool runStartsWith(const unsigned char* text, std::size_t length, const char* key, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        const char c = i < length ? static_cast<char>(text[i]) : '\0';
        if (c != key[i]) {
            return false;
        }
        if (key[i] == '\0') {
            return true;
        }
    }
    return true;
}

const auto kNotWhiteSpace = [](unsigned char c) { return !kWhiteSpace[c]; };
} // namespace

bool Token::equals(const char* key) const {
    return std::strcmp(text, key) == 0;
}

// Every read goes one way. What cannot be longer than a token (a token, the
// text up to a colon, an exponent's letter and sign) is brought into the
// buffer whole by `fill` and read where it lies; runs of any length (white
// space, digits, what comes before a wanted character) are consumed as far as
// the buffer goes, then refilled and followed on.

bool ModelStream::refill(std::size_t wanted) {
    std::memmove(buffer_, buffer_ + pos_, len_ - pos_);
    len_ -= pos_;
    pos_ = 0;
    while (len_ < wanted) {
        const std::size_t got = std::fread(buffer_ + len_, 1, sizeof buffer_ - len_, file_);
        if (got == 0) {
            return false;
        }
        len_ += got;
    }
    return true;
}

int ModelStream::endAt(std::size_t ahead) {
    ended_ = ended_ || ahead == 0;
    return kEnd;
}

// Running out of file on the way reaches its end.
template <class Take>
inline void ModelStream::consumeWhile(Take take) {
    for (;;) {
        while (pos_ != len_ && take(buffer_[pos_])) {
            ++pos_;
        }
        if (pos_ != len_) {
            return;
        }
        if (!fill(1)) {
            ended_ = true;
            return;
        }
    }
}

void ModelStream::skipWhiteSpace() {
    consumeWhile([](unsigned char c) { return kWhiteSpace[c]; });
}

// A run shorter than a token's capacity that the buffer holds without the
// character after it is one that the end of the file cut short.
template <class InRun>
inline std::size_t ModelStream::bufferedRun(InRun inRun) {
    const bool whole = fill(Token::kCapacity);
    const std::size_t window = std::min(len_ - pos_, Token::kCapacity);
    std::size_t run = 0;
    while (run < window && inRun(buffer_[pos_ + run])) {
        ++run;
    }
    if (!whole && run == window) {
        ended_ = true;
    }
    return run;
}

// Copies a buffered run into the token: all of it and a terminating zero when
// it fits, else as much as fits and TooLong.
ReadResult ModelStream::takeRun(Token& token, std::size_t length) {
    constexpr std::size_t kLongest = Token::kCapacity - 1;
    const bool fits = length <= kLongest;
    const std::size_t taken = fits ? length : kLongest;
    std::memcpy(token.text, buffer_ + pos_, taken);
    pos_ += taken;
    if (!fits) {
        return ReadResult::TooLong;
    }
    token.text[taken] = '\0';
    return ReadResult::Ok;
}

ReadResult ModelStream::readToken(Token& token) {
    skipWhiteSpace();
    const std::size_t run = bufferedRun(kNotWhiteSpace);
    return run == 0 ? ReadResult::End : takeRun(token, run);
}

// Tokens are compared where they lie; only the one that ends the seek is copied.
ReadResult ModelStream::seekToken(Token& token, const char* key, std::size_t n) {
    for (;;) {
        skipWhiteSpace();
        const std::size_t run = bufferedRun(kNotWhiteSpace);
        if (run == 0) {
            return ReadResult::End;
        }
        if (run == Token::kCapacity || atEnd() || runStartsWith(buffer_ + pos_, run, key, n)) {
            const ReadResult read = takeRun(token, run);
            return read == ReadResult::Ok && atEnd() ? ReadResult::End : read;
        }
        pos_ += run;
    }
}

ReadResult ModelStream::readTextToColon(Token& token) {
    return takeRun(token, bufferedRun([](unsigned char c) { return c != ':'; }));
}

ReadResult ModelStream::skipPast(char wanted) {
    const auto c = static_cast<unsigned char>(wanted);
    consumeWhile([c](unsigned char x) { return x != c; });
    return get() == kEnd ? ReadResult::End : ReadResult::Ok;
}

ReadResult ModelStream::readInteger(std::int32_t& value) {
    skipWhiteSpace();
    const int sign = peek();
    if (isSign(sign)) {
        ++pos_;
    }
    if (!isDigit(peek())) {
        return ReadResult::Malformed;
    }
    std::int64_t magnitude = 0;
    consumeWhile([&](unsigned char c) {
        if (!isDigit(c)) {
            return false;
        }
        magnitude = std::min(magnitude * 10 + (c - '0'), kMagnitudeLimit);
        return true;
    });
    return toInt32(sign == '-', magnitude, value);
}

// Digits count wherever they stand; an exponent counts only when digits follow
// its letter and optional sign, and only after a digit of the number itself.
ReadResult ModelStream::readNumber(float& value) {
    skipWhiteSpace();
    NumberText number;
    std::size_t digits = 0;
    auto takeDigits = [&] {
        consumeWhile([&](unsigned char c) {
            if (!isDigit(c)) {
                return false;
            }
            number.append(c);
            ++digits;
            return true;
        });
    };
    auto takeChars = [&](std::size_t n) {
        for (; n != 0; --n) {
            number.append(buffer_[pos_++]);
        }
    };
    if (isSign(peek())) {
        takeChars(1);
    }
    takeDigits();
    if (peek() == '.') {
        takeChars(1);
        takeDigits();
    }
    if (digits == 0) {
        return ReadResult::Malformed;
    }
    const int letter = peek();
    if (letter == 'e' || letter == 'E') {
        const std::size_t letters = isSign(peek(1)) ? 2 : 1;
        if (isDigit(peek(letters))) {
            takeChars(letters);
            takeDigits();
        }
    }
    if (number.tooLong) {
        return ReadResult::TooLong;
    }
    value = toFloat(number);
    return ReadResult::Ok;
}
