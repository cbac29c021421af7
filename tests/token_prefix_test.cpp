// Token::startsWith compares as strncmp(text, key, n) == 0 does: up to n
// characters, and no further than the end of either string.
#include "scene/model_stream.hpp"

#include <gtest/gtest.h>

#include <cstring>

namespace {
// strncpy pads a shorter text with zeros, so the token is terminated as long as the text has fewer
// than kCapacity - 1 characters; the last byte is not written here.
Token tokenOf(const char* text) {
    Token token;
    std::strncpy(token.text, text, Token::kCapacity - 1);
    return token;
}

bool asStrncmp(const Token& token, const char* key, std::size_t n) {
    return std::strncmp(token.text, key, n) == 0;
}
} // namespace

TEST(TokenPrefix, AgreesWithStrncmpOnEveryLengthAndKey) {
    // "Vertex" and "Vertices" share four characters, so they agree up to n = 4 and differ from 5;
    // lengths up to 10 run past the longest string, which has eight.
    const char* texts[] = {"", "V", "Vertex", "Vertices", "Vertex:", "list:", "lis", "Face"};
    const char* keys[] = {"", "Vertex", "Vertices", "list:", "list", "Face", "Vert", "V"};
    for (const char* text : texts) {
        const Token token = tokenOf(text);
        for (const char* key : keys) {
            for (std::size_t n = 0; n <= 10; ++n) {
                EXPECT_EQ(token.startsWith(key, n), asStrncmp(token, key, n))
                    << '"' << text << "\" \"" << key << "\" " << n;
            }
        }
    }
}

TEST(TokenPrefix, StopsAtTheEndOfBothStrings) {
    EXPECT_TRUE(tokenOf("Face").startsWith("Face", 9));
    EXPECT_FALSE(tokenOf("Fac").startsWith("Face", 4));
    // The fifth character decides: 's' against the key's end.
    EXPECT_FALSE(tokenOf("Faces").startsWith("Face", 9));
    EXPECT_TRUE(tokenOf("Faces").startsWith("Face", 4));
}
