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
    static constexpr int kEnd = -1;

    // Keeps at least `wanted` unread bytes in the buffer when the file has them.
    bool fill(std::size_t wanted) { return len_ - pos_ >= wanted || refill(wanted); }
    bool refill(std::size_t wanted);
    // The character `ahead` past the read position, or kEnd; only the next
    // character's read reaches the end, a look further on does not.
    int peek(std::size_t ahead = 0) {
        return fill(ahead + 1) ? buffer_[pos_ + ahead] : endAt(ahead);
    }
    int get() {
        const int c = peek();
        pos_ += c != kEnd ? 1 : 0;
        return c;
    }
    int endAt(std::size_t ahead);
    // Consumes characters as long as `take` accepts them, refilling as it goes.
    template <class Take>
    void consumeWhile(Take take);
    void skipWhiteSpace();
    // The run at the read position of characters for which `inRun` holds,
    // counted up to a token's capacity, all of it in the buffer.
    template <class InRun>
    std::size_t bufferedRun(InRun inRun);
    ReadResult takeRun(Token& token, std::size_t length);

    std::FILE* file_;
    unsigned char buffer_[kBufferBytes] = {};
    std::size_t pos_ = 0;
    std::size_t len_ = 0;
    bool ended_ = false;
};
