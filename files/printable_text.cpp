#include "printable_text.hpp"

#include "code_page.hpp"

#include <algorithm>

namespace kwo_files {

namespace {

constexpr char kEllipsis[] = "\xE2\x80\xA6";

// One character as it is shown: the bytes it takes in the text and what
// stands for it.
struct Shown {
    std::size_t bytes = 1;
    enum class As { itself, space, question, escape } as = As::itself;
    std::size_t width() const { return as == As::escape ? 4 : 1; }
};

Shown shownAt(std::string_view text) {
    const auto c = static_cast<unsigned char>(text[0]);
    if (c == '\t' || c == '\n' || c == '\r') {
        return {1, Shown::As::space};
    }
    if (c < 0x20 || c == 0x7F) {
        return {1, Shown::As::question};
    }
    const std::size_t length = utf8Length(text);
    if (length == 0) {
        return {1, Shown::As::escape};
    }
    // U+0080 to U+009F, which some terminals take as controls.
    if (length == 2 && c == 0xC2 && static_cast<unsigned char>(text[1]) <= 0x9F) {
        return {2, Shown::As::question};
    }
    return {length, Shown::As::itself};
}

void append(std::string& out, std::string_view text, const Shown& shown) {
    static const char kHex[] = "0123456789ABCDEF";
    switch (shown.as) {
    case Shown::As::itself:
        out.append(text.substr(0, shown.bytes));
        break;
    case Shown::As::space:
        out += ' ';
        break;
    case Shown::As::question:
        out += '?';
        break;
    case Shown::As::escape: {
        const auto c = static_cast<unsigned char>(text[0]);
        out += "\\x";
        out += kHex[c >> 4];
        out += kHex[c & 0xF];
        break;
    }
    }
}

// step(at, shown, column) for every character, column the first of its own.
template <class Step>
void forEachShown(std::string_view text, Step step) {
    std::size_t column = 0;
    for (std::size_t at = 0; at < text.size();) {
        const Shown shown = shownAt(text.substr(at));
        step(at, shown, column);
        column += shown.width();
        at += shown.bytes;
    }
}

} // namespace

std::string printableText(std::string_view text, std::size_t most) {
    most = std::max<std::size_t>(most, 5); // room for something on each side of the cut
    std::size_t width = 0;
    forEachShown(text,
                 [&](std::size_t, const Shown& shown, std::size_t) { width += shown.width(); });
    std::string out;
    if (width <= most) {
        out.reserve(text.size());
        forEachShown(text, [&](std::size_t at, const Shown& shown, std::size_t) {
            append(out, text.substr(at), shown);
        });
        return out;
    }
    // Two passes, so that a text of megabytes costs no copy of itself.
    const std::size_t head = most - most / 5;
    const std::size_t tailFrom = width - (most - head - 1);
    bool cut = false;
    forEachShown(text, [&](std::size_t at, const Shown& shown, std::size_t column) {
        if (column + shown.width() <= head || column >= tailFrom) {
            append(out, text.substr(at), shown);
        } else if (!cut) {
            out += kEllipsis;
            cut = true;
        }
    });
    return out;
}

} // namespace kwo_files
