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
    // How many characters of the file the reads have consumed.
    std::uint64_t consumed() const { return fileRead_ - (len_ - pos_); }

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

    // A read runs on a cursor of its own, which stays in registers, and
    // writes the stream's position once it is done.
    struct Cursor {
        const unsigned char* p;   // the next character
        const unsigned char* end; // past the buffered ones
    };
    Cursor cursor() const { return {buffer_ + pos_, buffer_ + len_}; }
    void moveTo(Cursor c) { pos_ = static_cast<std::size_t>(c.p - buffer_); }
    // Keeps at least `wanted` characters from c.p in the buffer when the file
    // has them, and gives where c.p has gone.
    Cursor refilled(Cursor c, std::size_t wanted);
    // The character `ahead` past c.p, or kEnd; only the next character's read
    // reaches the end, a look further on does not.
    int peek(Cursor& c, std::size_t ahead) { return look(c, ahead, ahead == 0); }
    // As peek, `next` telling whether the character looked at is the next one.
    int look(Cursor& c, std::size_t ahead, bool next) {
        if (static_cast<std::size_t>(c.end - c.p) <= ahead) {
            c = refilled(c, ahead + 1);
            if (static_cast<std::size_t>(c.end - c.p) <= ahead) {
                ended_ = ended_ || next;
                return kEnd;
            }
        }
        return c.p[ahead];
    }
    int get() {
        Cursor c = cursor();
        const int ch = peek(c, 0);
        c.p += ch != kEnd ? 1 : 0;
        moveTo(c);
        return ch;
    }
    // Consumes characters as long as `take` accepts them, refilling as it goes.
    template <class Take>
    void consumeWhile(Cursor& c, Take take);
    void skipWhiteSpace(Cursor& c);
    // The run at c.p of characters for which `inRun` holds, counted up to a
    // token's capacity, all of it in the buffer.
    template <class InRun>
    std::size_t bufferedRun(Cursor& c, InRun inRun);
    ReadResult takeRun(Token& token, Cursor c, std::size_t length);

    // A refill keeps what is still unread (never more than a number's text and
    // the two characters after it) just before the kBufferBytes it reads, so
    // that every read from the file is kBufferBytes long and the file is read
    // in whole blocks. The room after them lets a token be copied in moves of
    // its whole capacity.
    static constexpr std::size_t kKept = 128;
    std::FILE* file_;
    unsigned char buffer_[kKept + kBufferBytes + Token::kCapacity] = {};
    std::size_t pos_ = kKept;
    std::size_t len_ = kKept;
    std::uint64_t fileRead_ = 0; // characters read from the file so far
    bool ended_ = false;
};
