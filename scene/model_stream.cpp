#include "scene/model_stream.hpp"

#include "scene/float_text.hpp"

#include <algorithm>
#include <array>
#include <cassert>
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
// text up to a colon, a number's text and the two characters after it) is
// brought into the buffer whole and read where it lies; runs of any length
// (white space, digits, what comes before a wanted character) are consumed as
// far as the buffer goes, then refilled and followed on.

// A refill keeps what is still unread (never more than kKept) just before the
// read area.
ModelStream::Cursor ModelStream::refilled(Cursor c, std::size_t wanted) {
    const std::size_t unread = static_cast<std::size_t>(c.end - c.p);
    assert(unread <= kKept);
    std::memmove(buffer_ + kKept - unread, c.p, unread);
    pos_ = kKept - unread;
    len_ = kKept;
    while (len_ - pos_ < wanted) {
        const std::size_t got = std::fread(buffer_ + len_, 1, kKept + kBufferBytes - len_, file_);
        if (got == 0) {
            break;
        }
        len_ += got;
        fileRead_ += got;
    }
    return cursor();
}

// Running out of file on the way reaches its end.
template <class Take>
inline void ModelStream::consumeWhile(Cursor& c, Take take) {
    for (;;) {
        while (c.p != c.end && take(*c.p)) {
            ++c.p;
        }
        if (c.p != c.end) {
            return;
        }
        c = refilled(c, 1);
        if (c.p == c.end) {
            ended_ = true;
            return;
        }
    }
}

void ModelStream::skipWhiteSpace(Cursor& c) {
    consumeWhile(c, [](unsigned char ch) { return kWhiteSpace[ch]; });
}

namespace {
// The run at p of characters for which `inRun` holds, no further than `end`
// and a token's capacity.
template <class InRun>
std::size_t runLength(const unsigned char* p, const unsigned char* end, InRun inRun) {
    const std::size_t window = std::min(static_cast<std::size_t>(end - p), Token::kCapacity);
    std::size_t run = 0;
    while (run < window && inRun(p[run])) {
        ++run;
    }
    return run;
}
} // namespace

// A run that reaches the end of the buffered characters is counted again after
// a refill; if it still does, short of a token's capacity, the file ends it.
template <class InRun>
inline std::size_t ModelStream::bufferedRun(Cursor& c, InRun inRun) {
    auto cutShort = [&](std::size_t run) {
        return run == static_cast<std::size_t>(c.end - c.p) && run < Token::kCapacity;
    };
    std::size_t run = runLength(c.p, c.end, inRun);
    if (cutShort(run)) {
        c = refilled(c, Token::kCapacity);
        run = runLength(c.p, c.end, inRun);
        if (cutShort(run)) {
            ended_ = true;
        }
    }
    return run;
}

// Takes the run at c.p into the token, all of it when it fits, else as much
// as fits and TooLong, and moves the stream past what it took. The whole
// capacity is copied in moves of 16 bytes, which every compiler makes single
// instructions, and then cut to the run.
ReadResult ModelStream::takeRun(Token& token, Cursor c, std::size_t length) {
    static_assert(Token::kCapacity % 16 == 0);
    for (std::size_t i = 0; i < Token::kCapacity; i += 16) {
        std::memcpy(token.text + i, c.p + i, 16);
    }
    const bool fits = length < Token::kCapacity;
    const std::size_t taken = fits ? length : Token::kCapacity - 1;
    token.text[taken] = '\0';
    c.p += taken;
    moveTo(c);
    return fits ? ReadResult::Ok : ReadResult::TooLong;
}

ReadResult ModelStream::readToken(Token& token) {
    Cursor c = cursor();
    skipWhiteSpace(c);
    const std::size_t run = bufferedRun(c, kNotWhiteSpace);
    if (run == 0) {
        moveTo(c);
        return ReadResult::End;
    }
    return takeRun(token, c, run);
}

// Tokens are compared where they lie; only the one that ends the seek is copied.
ReadResult ModelStream::seekToken(Token& token, const char* key, std::size_t n) {
    Cursor c = cursor();
    for (;;) {
        skipWhiteSpace(c);
        const std::size_t run = bufferedRun(c, kNotWhiteSpace);
        if (run == 0) {
            moveTo(c);
            return ReadResult::End;
        }
        if (run == Token::kCapacity || atEnd() || runStartsWith(c.p, run, key, n)) {
            const ReadResult read = takeRun(token, c, run);
            return read == ReadResult::Ok && atEnd() ? ReadResult::End : read;
        }
        c.p += run;
    }
}

ReadResult ModelStream::readTextToColon(Token& token) {
    Cursor c = cursor();
    const std::size_t run = bufferedRun(c, [](unsigned char ch) { return ch != ':'; });
    return takeRun(token, c, run);
}

ReadResult ModelStream::skipPast(char wanted) {
    Cursor c = cursor();
    const auto w = static_cast<unsigned char>(wanted);
    consumeWhile(c, [w](unsigned char ch) { return ch != w; });
    const bool found = peek(c, 0) != kEnd;
    c.p += found ? 1 : 0;
    moveTo(c);
    return found ? ReadResult::Ok : ReadResult::End;
}

ReadResult ModelStream::readInteger(std::int32_t& value) {
    Cursor c = cursor();
    skipWhiteSpace(c);
    const int sign = peek(c, 0);
    if (isSign(sign)) {
        ++c.p;
    }
    std::int64_t magnitude = 0;
    bool anyDigit = false;
    consumeWhile(c, [&](unsigned char ch) {
        if (!isDigit(ch)) {
            return false;
        }
        anyDigit = true;
        magnitude = std::min(magnitude * 10 + (ch - '0'), kMagnitudeLimit);
        return true;
    });
    moveTo(c);
    return anyDigit ? toInt32(sign == '-', magnitude, value) : ReadResult::Malformed;
}

// The number's characters are looked at where they lie and taken once it is
// known how many there are, so that it converts in the buffer. Digits count
// wherever they stand; an exponent counts only when digits follow its letter
// and optional sign, and only after a digit of the number itself.
ReadResult ModelStream::readNumber(float& value) {
    Cursor c = cursor();
    skipWhiteSpace(c);
    std::size_t length = 0; // looked at past c.p, not yet taken
    bool tooLong = false;
    // The character `ahead` past those looked at. Once there are more than a
    // token holds, they are taken before a refill, so that any length fits.
    auto at = [&](std::size_t ahead) {
        if (static_cast<std::size_t>(c.end - c.p) > length + ahead) {
            return static_cast<int>(c.p[length + ahead]);
        }
        if (length >= Token::kCapacity) {
            c.p += length;
            length = 0;
            tooLong = true;
        }
        return look(c, length + ahead, ahead == 0);
    };
    std::size_t digits = 0;
    auto passDigits = [&] {
        for (; isDigit(at(0)); ++length) {
            ++digits;
        }
    };
    if (isSign(at(0))) {
        ++length;
    }
    passDigits();
    if (at(0) == '.') {
        ++length;
        passDigits();
    }
    const int letter = digits != 0 ? at(0) : kEnd;
    if (letter == 'e' || letter == 'E') {
        const std::size_t letters = isSign(at(1)) ? 2 : 1;
        if (isDigit(at(letters))) {
            length += letters;
            passDigits();
        }
    }
    const char* text = reinterpret_cast<const char*>(c.p);
    c.p += length;
    moveTo(c);
    if (digits == 0) {
        return ReadResult::Malformed;
    }
    if (tooLong || length >= Token::kCapacity) {
        return ReadResult::TooLong;
    }
    value = toFloat(text, length);
    return ReadResult::Ok;
}
