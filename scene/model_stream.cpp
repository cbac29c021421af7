#include "scene/model_stream.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <system_error>

namespace {
constexpr int kEnd = -1;

bool isWhiteSpace(int c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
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

// Converts a decimal number text independently of the process locale.
float toFloat(const char* text, std::size_t length) {
    const bool negative = text[0] == '-';
    const char* first = (text[0] == '-' || text[0] == '+') ? text + 1 : text;
    float value = 0.0f;
    const auto result = std::from_chars(first, text + length, value);
    if (result.ec == std::errc::result_out_of_range) {
        value = decimalMagnitude(first) > 0 ? std::numeric_limits<float>::infinity() : 0.0f;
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

void ModelStream::skipWhiteSpace() {
    while (isWhiteSpace(peek())) {
        ++pos_;
    }
}

ReadResult ModelStream::readToken(Token& token) {
    skipWhiteSpace();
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

ReadResult ModelStream::readTextToColon(Token& token) {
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
    for (int c = get(); c != kEnd; c = get()) {
        if (c == static_cast<unsigned char>(wanted)) {
            return ReadResult::Ok;
        }
    }
    return ReadResult::End;
}

ReadResult ModelStream::readInteger(std::int32_t& value) {
    skipWhiteSpace();
    const bool negative = peek() == '-';
    if (peek() == '-' || peek() == '+') {
        get();
    }
    if (!isDigit(peek())) {
        return ReadResult::Malformed;
    }
    // Past 2^31 the digits cannot fit either end of the int32 range; stop growing there.
    constexpr std::int64_t kLimit = std::int64_t{1} << 31;
    std::int64_t magnitude = 0;
    while (isDigit(peek())) {
        magnitude = std::min(magnitude * 10 + (get() - '0'), kLimit + 1);
    }
    const std::int64_t signedValue = negative ? -magnitude : magnitude;
    if (signedValue < std::numeric_limits<std::int32_t>::min() ||
        signedValue > std::numeric_limits<std::int32_t>::max()) {
        return ReadResult::OutOfRange;
    }
    value = static_cast<std::int32_t>(signedValue);
    return ReadResult::Ok;
}

ReadResult ModelStream::readNumber(float& value) {
    skipWhiteSpace();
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
