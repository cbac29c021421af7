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
constexpr int kEnd = -1;

// The six white-space characters, looked up rather than compared one by one.
constexpr std::array<bool, 256> kWhiteSpace = [] {
    std::array<bool, 256> table{};
    for (unsigned char c : {' ', '\t', '\n', '\v', '\f', '\r'}) {
        table[c] = true;
    }
    return table;
}();

bool isWhiteSpace(int c) {
    return c >= 0 && kWhiteSpace[static_cast<unsigned char>(c)];
}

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

// Converts a decimal number text independently of the process locale. The
// text need not end in a zero: it may lie in the middle of the stream buffer.
float toFloat(const char* text, std::size_t length) {
    const bool negative = text[0] == '-';
    const char* first = (text[0] == '-' || text[0] == '+') ? text + 1 : text;
    const char* last = text + length;
    float value = 0.0f;
    if (toFloatExactly(first, last, value)) {
        return negative ? -value : value;
    }
    const auto result = readFloatText(first, last, value);
    if (result.ec == std::errc::result_out_of_range) {
        char terminated[Token::kCapacity];
        const std::size_t n = static_cast<std::size_t>(last - first);
        std::memcpy(terminated, first, n);
        terminated[n] = '\0';
        value = decimalMagnitude(terminated) > 0 ? std::numeric_limits<float>::infinity() : 0.0f;
    }
    return negative ? -value : value;
}
} // namespace

bool Token::equals(const char* key) const {
    return std::strcmp(text, key) == 0;
}

// Keeps at least `wanted` unread bytes in the buffer when the file has them.
bool ModelStream::fill(std::size_t wanted) {
    if (len_ - pos_ >= wanted) {
        return true;
    }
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

int ModelStream::peekFilling(std::size_t ahead) {
    if (!fill(ahead + 1)) {
        if (ahead == 0) {
            ended_ = true;
        }
        return kEnd;
    }
    return buffer_[pos_ + ahead];
}

int ModelStream::getFilling() {
    const int c = peekFilling(0);
    if (c != kEnd) {
        ++pos_;
    }
    return c;
}

void ModelStream::skipWhiteSpaceFilling() {
    while (isWhiteSpace(peek())) {
        ++pos_;
    }
}

// The token readers and skipPast first look for what they need among the
// buffered bytes and take it in one step; only when the buffer ends before
// they can tell do they go on one character at a time, refilling as they go.
// Both ways consume exactly the same characters.

// Copies a run of `length` buffered characters into the token: all of it and a
// terminating zero when it fits, else as much as fits and TooLong.
ReadResult ModelStream::takeBufferedRun(Token& token, std::size_t length) {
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
    const std::size_t window = std::min(len_ - pos_, Token::kCapacity);
    std::size_t run = 0;
    while (run < window && !isWhiteSpace(buffer_[pos_ + run])) {
        ++run;
    }
    if (run != 0 && (run < window || run == Token::kCapacity)) {
        return takeBufferedRun(token, run);
    }
    if (peek() == kEnd) {
        return ReadResult::End;
    }
    std::size_t length = 0;
    for (int c = peek(); c != kEnd && !isWhiteSpace(c); c = peek()) {
        if (length == Token::kCapacity - 1) {
            return ReadResult::TooLong;
        }
        token.text[length++] = static_cast<char>(get());
    }
    token.text[length] = '\0';
    return ReadResult::Ok;
}

namespace {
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
} // namespace

// A token that lies whole in the buffer, the character after it included, is
// compared where it lies; only the one that matches is copied. Any other
// read goes through readToken, as the seek would read it.
ReadResult ModelStream::seekToken(Token& token, const char* key, std::size_t n) {
    for (;;) {
        skipWhiteSpace();
        const std::size_t window = std::min(len_ - pos_, Token::kCapacity);
        std::size_t run = 0;
        while (run < window && !kWhiteSpace[buffer_[pos_ + run]]) {
            ++run;
        }
        if (run != 0 && run < window) {
            if (runStartsWith(buffer_ + pos_, run, key, n)) {
                return takeBufferedRun(token, run);
            }
            pos_ += run;
            continue;
        }
        if (readToken(token) == ReadResult::TooLong) {
            return ReadResult::TooLong;
        }
        if (atEnd()) {
            return ReadResult::End;
        }
        if (token.startsWith(key, n)) {
            return ReadResult::Ok;
        }
    }
}

ReadResult ModelStream::readTextToColon(Token& token) {
    const std::size_t window = std::min(len_ - pos_, Token::kCapacity);
    std::size_t run = 0;
    while (run < window && buffer_[pos_ + run] != ':') {
        ++run;
    }
    if (run < window || run == Token::kCapacity) {
        return takeBufferedRun(token, run);
    }
    std::size_t length = 0;
    for (int c = peek(); c != kEnd && c != ':'; c = peek()) {
        if (length == Token::kCapacity - 1) {
            return ReadResult::TooLong;
        }
        token.text[length++] = static_cast<char>(get());
    }
    token.text[length] = '\0';
    return ReadResult::Ok;
}

ReadResult ModelStream::skipPast(char wanted) {
    // What is wanted mostly lies a few characters on: look there before memchr.
    const std::size_t near = std::min(len_, pos_ + 16);
    for (std::size_t i = pos_; i < near; ++i) {
        if (buffer_[i] == static_cast<unsigned char>(wanted)) {
            pos_ = i + 1;
            return ReadResult::Ok;
        }
    }
    pos_ = near;
    const void* found =
        std::memchr(buffer_ + pos_, static_cast<unsigned char>(wanted), len_ - pos_);
    if (found != nullptr) {
        pos_ = static_cast<std::size_t>(static_cast<const unsigned char*>(found) - buffer_) + 1;
        return ReadResult::Ok;
    }
    pos_ = len_;
    for (int c = get(); c != kEnd; c = get()) {
        if (c == static_cast<unsigned char>(wanted)) {
            return ReadResult::Ok;
        }
    }
    return ReadResult::End;
}

namespace {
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
} // namespace

ReadResult ModelStream::readInteger(std::int32_t& value) {
    skipWhiteSpace();
    // Among the buffered bytes while the character after the digits is one of them.
    const unsigned char* const end = buffer_ + len_;
    const unsigned char* p = buffer_ + pos_;
    if (p != end) {
        const bool negative = *p == '-';
        if (*p == '-' || *p == '+') {
            ++p;
        }
        if (p != end && !isDigit(*p)) {
            pos_ = static_cast<std::size_t>(p - buffer_);
            return ReadResult::Malformed;
        }
        std::int64_t magnitude = 0;
        for (; p != end && isDigit(*p); ++p) {
            magnitude = std::min(magnitude * 10 + (*p - '0'), kMagnitudeLimit);
        }
        if (p != end) {
            pos_ = static_cast<std::size_t>(p - buffer_);
            return toInt32(negative, magnitude, value);
        }
    }
    const bool negative = peek() == '-';
    if (peek() == '-' || peek() == '+') {
        get();
    }
    if (!isDigit(peek())) {
        return ReadResult::Malformed;
    }
    std::int64_t magnitude = 0;
    while (isDigit(peek())) {
        magnitude = std::min(magnitude * 10 + (get() - '0'), kMagnitudeLimit);
    }
    return toInt32(negative, magnitude, value);
}

// The text of the number at the read position when the buffer holds it and the
// character after it: as many characters as the character-by-character read
// below would take, found without taking them. False when that read would have
// to look past the buffered bytes.
bool ModelStream::measureBufferedNumber(std::size_t& length, std::size_t& digits) const {
    const unsigned char* const start = buffer_ + pos_;
    const unsigned char* const end = buffer_ + len_;
    const unsigned char* p = start;
    // Each step looks at *p only after checking that p is still buffered.
    if (p == end) {
        return false;
    }
    if (*p == '-' || *p == '+') {
        ++p;
    }
    std::size_t counted = 0;
    for (; p != end && isDigit(*p); ++p) {
        ++counted;
    }
    if (p == end) {
        return false;
    }
    if (*p == '.') {
        ++p;
        for (; p != end && isDigit(*p); ++p) {
            ++counted;
        }
        if (p == end) {
            return false;
        }
    }
    if (counted != 0 && (*p == 'e' || *p == 'E')) {
        if (end - p < 2) {
            return false;
        }
        const bool signedExponent = p[1] == '-' || p[1] == '+';
        if (signedExponent && end - p < 3) {
            return false;
        }
        if (isDigit(p[signedExponent ? 2 : 1])) {
            for (p += signedExponent ? 2 : 1; p != end && isDigit(*p); ++p) {
            }
            if (p == end) {
                return false;
            }
        }
    }
    length = static_cast<std::size_t>(p - start);
    digits = counted;
    return true;
}

ReadResult ModelStream::readNumber(float& value) {
    skipWhiteSpace();
    std::size_t buffered = 0;
    std::size_t digits = 0;
    if (measureBufferedNumber(buffered, digits)) {
        const char* text = reinterpret_cast<const char*>(buffer_ + pos_);
        pos_ += buffered;
        if (digits == 0) {
            return ReadResult::Malformed;
        }
        if (buffered > Token::kCapacity - 1) {
            return ReadResult::TooLong;
        }
        value = toFloat(text, buffered);
        return ReadResult::Ok;
    }
    return readNumberAcrossRefills(value);
}

// The same read one character at a time, copying the text, for a number that
// runs into the end of the buffered bytes.
ReadResult ModelStream::readNumberAcrossRefills(float& value) {
    char text[Token::kCapacity];
    std::size_t length = 0;
    bool tooLong = false;
    auto take = [&] {
        const int c = get();
        if (length < sizeof text - 1) {
            text[length++] = static_cast<char>(c);
        } else {
            tooLong = true;
        }
    };
    if (peek() == '-' || peek() == '+') {
        take();
    }
    std::size_t digits = 0;
    for (; isDigit(peek()); ++digits) {
        take();
    }
    if (peek() == '.') {
        take();
        for (; isDigit(peek()); ++digits) {
            take();
        }
    }
    if (digits == 0) {
        return ReadResult::Malformed;
    }
    // An exponent counts only when digits follow its letter and optional sign.
    if (peek() == 'e' || peek() == 'E') {
        const bool signedExponent = peek(1) == '-' || peek(1) == '+';
        if (isDigit(peek(signedExponent ? 2 : 1))) {
            take();
            if (signedExponent) {
                take();
            }
            while (isDigit(peek())) {
                take();
            }
        }
    }
    if (tooLong) {
        return ReadResult::TooLong;
    }
    text[length] = '\0';
    value = toFloat(text, length);
    return ReadResult::Ok;
}
