// The reading primitives of the model-file reader over an open file. The end
// of the file counts as reached once a read has run into it, as with feof:
// a token that ends on the file's last character also reaches it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

// The last token read, or the last text read up to a colon: at most 79
// characters and a terminating zero.
struct Token {
    static constexpr std::size_t kCapacity = 80;
    char text[kCapacity] = {};

    // As strncmp(text, key, n) == 0.
    bool startsWith(const char* key, std::size_t n) const {
        for (std::size_t i = 0; i < n; ++i) {
            if (text[i] != key[i]) {
                return false;
            }
            if (key[i] == '\0') {
                return true;
            }
        }
        return true;
    }
    bool equals(const char* key) const;
};

enum class ReadResult { Ok, End, TooLong, Malformed, OutOfRange };

class ModelStream {
  public:
    static constexpr std::size_t kBufferBytes = 16384;

    explicit ModelStream(std::FILE* file) : file_(file) {}
    ModelStream(const ModelStream&) = delete;
    ModelStream& operator=(const ModelStream&) = delete;

    bool atEnd() const { return ended_; }

    // Skips white space, then reads the longest run of other characters.
    ReadResult readToken(Token& token);
    // readToken again and again until the token starts with key's first n
    // characters: Ok with that token in `token`, TooLong, or End once a read
    // has reached the end of the file, the matching token's own read included.
    ReadResult seekToken(Token& token, const char* key, std::size_t n);
    // Every character up to, not including, the next colon or the end.
    ReadResult readTextToColon(Token& token);
    // Consumes one character, whatever it is.
    void skipChar() { get(); }
    // Consumes characters up to and including `wanted`; End if the file ends first.
    ReadResult skipPast(char wanted);
    // An optionally signed decimal integer after white space.
    ReadResult readInteger(std::int32_t& value);
    // A decimal floating-point number after white space; too large gives an infinity.
    ReadResult readNumber(float& value);

  private:
    // The buffered bytes answer directly; only a read past them refills.
    int peek(std::size_t ahead = 0) {
        return pos_ + ahead < len_ ? buffer_[pos_ + ahead] : peekFilling(ahead);
    }
    int get() { return pos_ < len_ ? buffer_[pos_++] : getFilling(); }
    int peekFilling(std::size_t ahead);
    int getFilling();
    // The six white-space characters: space and \t \n \v \f \r, codes 9 to 13.
    static bool isSpace(unsigned char c) {
        return c == ' ' || static_cast<unsigned char>(c - 9) < 5;
    }
    void skipWhiteSpace() {
        while (pos_ < len_ && isSpace(buffer_[pos_])) {
            ++pos_;
        }
        if (pos_ == len_) {
            skipWhiteSpaceFilling();
        }
    }
    void skipWhiteSpaceFilling();
    bool fill(std::size_t wanted);
    ReadResult takeBufferedRun(Token& token, std::size_t length);
    bool measureBufferedNumber(std::size_t& length, std::size_t& digits) const;
    ReadResult readNumberAcrossRefills(float& value);

    std::FILE* file_;
    unsigned char buffer_[kBufferBytes] = {};
    std::size_t pos_ = 0;
    std::size_t len_ = 0;
    bool ended_ = false;
};
