/*
 * Tests UTF-8 file names character by character against a code page and Windows' own rules, and
 * builds a substitute name and the messages for one that fails. A name is decoded to code points,
 * fits() judges each of them, and nameInCodePage rewrites those that fail through the Latin
 * tables, while whyUnfit lists them for the reader. unfitName joins both results, and the two
 * message functions are worded from it. Only inCodePage and the host's code page differ by
 * platform; no state is kept between calls.
 */
#include "code_page.hpp"

#include "path_text.hpp"

#if defined(_WIN32)
#include <windows.h>
#endif

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <vector>

namespace kwo_files {

namespace {

// Text that really holds U+FFFD decodes to this value too; only Decoded::valid tells the two
// apart, and decode() drops that flag.
constexpr char32_t kNotUtf8 = 0xFFFD;

// One character of UTF-8 text and the bytes it takes; a byte that begins no
// well-formed character is one byte of kNotUtf8.
struct Decoded {
    char32_t c;
    std::size_t length;
    bool valid;
};

// `at` must lie inside the text, as the lead byte is read unchecked. Any failure consumes one
// byte, so a caller's loop moves on and tries again at the next byte.
Decoded decodeAt(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) {
        return {lead, 1, true};
    }
    // The lead byte gives the length; 0x80 to 0xBF are continuation bytes and cannot begin a
    // character, hence 0.
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    // The length is checked against the end of the text here, so the loop below cannot read past
    // it.
    if (length == 0 || lead > 0xF4 || at + length > text.size()) {
        return {kNotUtf8, 1, false};
    }
    // The mask keeps the lead's payload bits: for C3 A9 it is 0x1F, leaving 3, and the loop makes
    // (3 << 6) | 0x29 = 0xE9, "é".
    char32_t c = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) {
            return {kNotUtf8, 1, false};
        }
        c = (c << 6) | (byte(i) & 0x3F);
    }
    // The least code point that needs each length, indexed by length. C0 80 decodes to 0, below
    // 0x80, and is refused as overlong.
    constexpr std::array<char32_t, 5> kLeast = {0, 0, 0x80, 0x800, 0x10000};
    if (c < kLeast[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        return {kNotUtf8, 1, false};
    }
    return {c, length, true};
}

std::vector<char32_t> decode(std::string_view text) {
    std::vector<char32_t> out;
    for (std::size_t at = 0; at < text.size();) {
        const Decoded d = decodeAt(text, at);
        out.push_back(d.c);
        at += d.length;
    }
    return out;
}

// The reverse of decodeAt: U+0447 "ч" becomes D1 87. The value is not checked, so it must be a
// code point that decodeAt could return.
void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

#if defined(_WIN32)

// Without best fit: the host's own conversion of a name would turn "ł" into
// "l" and then find no file of that name.
bool inCodePage(char32_t c, unsigned codePage) {
    // Every character has a place in UTF-8, and the call below does not accept a used-default
    // pointer for that code page.
    if (codePage == CP_UTF8) {
        return true;
    }
    wchar_t wide[2];
    int units = 1;
    // Wide text is UTF-16, so a character past U+FFFF goes in as a surrogate pair: U+1F600 gives
    // D83D DE00.
    if (c >= 0x10000) {
        wide[0] = static_cast<wchar_t>(0xD800 + ((c - 0x10000) >> 10));
        wide[1] = static_cast<wchar_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        units = 2;
    } else {
        wide[0] = static_cast<wchar_t>(c);
    }
    char bytes[8];
    BOOL usedDefault = FALSE;
    int length = WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, wide, units, bytes,
                                     sizeof bytes, nullptr, &usedDefault);
    // Some code pages take no flags.
    if (length == 0 && GetLastError() == ERROR_INVALID_FLAGS) {
        length = WideCharToMultiByte(codePage, 0, wide, units, bytes, sizeof bytes, nullptr,
                                     &usedDefault);
    }
    // A character the page lacks still converts, to the default character, so a positive length
    // alone proves nothing.
    return length > 0 && !usedDefault;
}

#else

// Windows-1252's bytes 0x80 to 0x9F; its other bytes are the code points of
// the same number. The five bytes it leaves undefined hold nothing here.
constexpr std::array<char32_t, 27> k1252High = {
    0x20AC, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030,
    0x0160, 0x2039, 0x0152, 0x017D, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x017E, 0x0178};

// U+0080 to U+009F are not in the page as characters, though their numbers are bytes of it, so
// they fall through to the table and fail.
bool in1252(char32_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
        return true;
    }
    return std::find(k1252High.begin(), k1252High.end(), c) != k1252High.end();
}

// Only Windows-1252 is known here.
bool inCodePage(char32_t c, unsigned) {
    return in1252(c);
}

#endif

// What Windows takes in no file name, whatever the code page: the control
// characters and < > : " / \ | ? *.
bool windowsForbids(char32_t c) {
    // The bound of 0x80 comes before the cast to char: without it U+013A would be cut to 0x3A and
    // taken for a colon.
    return c < 0x20 || (c < 0x80 && std::string_view("<>:\"/\\|?*").find(static_cast<char>(c)) !=
                                        std::string_view::npos);
}

// kNotUtf8 is refused before the page is asked, so a malformed byte fails under every code page,
// UTF-8 included.
bool inCodePageHere(char32_t c, unsigned codePage) {
    return c != kNotUtf8 && inCodePage(c, codePage);
}

// The one test for keeping a character. fitsCodePage and nameInCodePage both use it, so a name
// that passes has each character kept.
bool fits(char32_t c, unsigned codePage) {
    return !windowsForbids(c) && inCodePageHere(c, codePage);
}

// Latin letters for the letters of U+00C0 to U+017F, capitals capitalised.
constexpr std::array<const char*, 192> kLatin = {
    "A", "A", "A",  "A",  "A", "A", "Ae", "C",  "E",  "E", "E", "E", "I",  "I",  "I", "I", "D", "N",
    "O", "O", "O",  "O",  "O", "x", "O",  "U",  "U",  "U", "U", "Y", "Th", "ss", "a", "a", "a", "a",
    "a", "a", "ae", "c",  "e", "e", "e",  "e",  "i",  "i", "i", "i", "d",  "n",  "o", "o", "o", "o",
    "o", "",  "o",  "u",  "u", "u", "u",  "y",  "th", "y", "A", "a", "A",  "a",  "A", "a", "C", "c",
    "C", "c", "C",  "c",  "C", "c", "D",  "d",  "D",  "d", "E", "e", "E",  "e",  "E", "e", "E", "e",
    "E", "e", "G",  "g",  "G", "g", "G",  "g",  "G",  "g", "H", "h", "H",  "h",  "I", "i", "I", "i",
    "I", "i", "I",  "i",  "I", "i", "Ij", "ij", "J",  "j", "K", "k", "k",  "L",  "l", "L", "l", "L",
    "l", "L", "l",  "L",  "l", "N", "n",  "N",  "n",  "N", "n", "n", "N",  "n",  "O", "o", "O", "o",
    "O", "o", "Oe", "oe", "R", "r", "R",  "r",  "R",  "r", "S", "s", "S",  "s",  "S", "s", "S", "s",
    "T", "t", "T",  "t",  "T", "t", "U",  "u",  "U",  "u", "U", "u", "U",  "u",  "U", "u", "U", "u",
    "W", "w", "Y",  "y",  "Y", "Z", "z",  "Z",  "z",  "Z", "z", "s"};

// Cyrillic U+0430 to U+045F in lower case, as passports write it; U+0400 to
// U+042F are their capitals.
constexpr std::array<const char*, 48> kCyrillic = {
    "a", "b", "v", "g", "d",  "e",  "zh", "z",  "i",  "i",    "k",  "l", "m", "n", "o",  "p",
    "r", "s", "t", "u", "f",  "kh", "ts", "ch", "sh", "shch", "ie", "y", "",  "e", "iu", "ia",
    "e", "e", "d", "g", "ie", "dz", "i",  "i",  "j",  "lj",   "nj", "c", "k", "i", "u",  "dz"};

// Greek U+03B1 to U+03C9 in lower case; U+0391 to U+03A9 are their capitals.
constexpr std::array<const char*, 25> kGreek = {"a", "v", "g", "d", "e",  "z",  "i", "th", "i",
                                                "k", "l", "m", "n", "x",  "o",  "p", "r",  "s",
                                                "s", "t", "y", "f", "ch", "ps", "o"};

// Greek letters with a mark, U+0386 to U+03CE, as the same letter without it.
constexpr std::array<std::pair<char32_t, char32_t>, 20> kGreekMarked = {
    {{0x0386, 0x0391}, {0x0388, 0x0395}, {0x0389, 0x0397}, {0x038A, 0x0399}, {0x038C, 0x039F},
     {0x038E, 0x03A5}, {0x038F, 0x03A9}, {0x0390, 0x03B9}, {0x03AA, 0x0399}, {0x03AB, 0x03A5},
     {0x03AC, 0x03B1}, {0x03AD, 0x03B5}, {0x03AE, 0x03B7}, {0x03AF, 0x03B9}, {0x03B0, 0x03C5},
     {0x03CA, 0x03B9}, {0x03CB, 0x03C5}, {0x03CC, 0x03BF}, {0x03CD, 0x03C5}, {0x03CE, 0x03C9}}};

// A letter written in Latin letters: its text and whether it is a capital.
struct Latin {
    // Empty for a letter written as nothing, such as "ь".
    std::string text;
    bool capital = false;
};

// Raises the first letter only, "zh" to "Zh"; whether the rest follows depends on the neighbours,
// which inCapitals looks at. The flag is set even when the text is empty, so "Ь" still counts as a
// capital beside another letter.
Latin lowerOrCapital(const char* lower, bool capital) {
    Latin out{lower, capital};
    if (capital && !out.text.empty()) {
        out.text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(out.text[0])));
    }
    return out;
}

// The Latin spelling of a letter, whatever the code page; nullopt means there is none, while an
// empty text means the letter is simply left out.
std::optional<Latin> latinOf(char32_t c) {
    if (c >= 0xC0 && c <= 0x17F) {
        const std::string text = kLatin[c - 0xC0];
        // The table's one empty entry is U+00F7, the division sign, which is no letter.
        if (text.empty()) {
            return std::nullopt;
        }
        return Latin{text, std::isupper(static_cast<unsigned char>(text[0])) != 0};
    }
    if (c >= 0x400 && c <= 0x45F) {
        const bool capital = c < 0x430;
        // The capitals lie in two blocks at different distances from their small letters: U+0427
        // "Ч" adds 0x20 to reach U+0447, U+0401 "Ё" adds 0x50 to reach U+0451.
        const char32_t lower = c >= 0x410 && c < 0x430 ? c + 0x20 : c < 0x410 ? c + 0x50 : c;
        return lowerOrCapital(kCyrillic[lower - 0x430], capital);
    }
    if (c == 0x490 || c == 0x491) {
        return lowerOrCapital("g", c == 0x490);
    }
    for (const auto& [marked, plain] : kGreekMarked) {
        if (c == marked) {
            // Goes one level deep, since no plain letter in the table is itself a marked one:
            // U+03AC becomes U+03B1, then "a".
            return latinOf(plain);
        }
    }
    // U+03A2 is unassigned; its slot in the table belongs to the small final sigma, U+03C2.
    if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) {
        return lowerOrCapital(kGreek[c - 0x391], true);
    }
    if (c >= 0x3B1 && c <= 0x3C9) {
        return lowerOrCapital(kGreek[c - 0x3B1], false);
    }
    return std::nullopt;
}

// Covers the main block of combining marks only; a mark from another block that the page lacks is
// treated like any other character without a Latin spelling.
bool isCombiningMark(char32_t c) {
    return c >= 0x300 && c <= 0x36F;
}

enum class Case { none, lower, capital };

Case caseOf(char32_t c) {
    // The C library's tests are asked only about ASCII; past it a character has a case only if
    // latinOf can spell it.
    if (c < 0x80) {
        return std::isupper(static_cast<int>(c))   ? Case::capital
               : std::islower(static_cast<int>(c)) ? Case::lower
                                                   : Case::none;
    }
    const std::optional<Latin> latin = latinOf(c);
    if (!latin) {
        return Case::none;
    }
    return latin->capital ? Case::capital : Case::lower;
}

// A capital written as two letters or more is all capitals in a word of
// capitals: "ЧАЙНИК" gives "CHAINIK", "Чайник" "Chainik".
bool inCapitals(const std::vector<char32_t>& text, std::size_t at) {
    // The next character decides, and the one before only where the next has no case: in "БОРЩ"
    // the last letter looks back at "Р" and gives "SHCH". A lone "Ч" has neither and stays "Ch".
    const Case next = at + 1 < text.size() ? caseOf(text[at + 1]) : Case::none;
    const Case before = at > 0 ? caseOf(text[at - 1]) : Case::none;
    return next == Case::capital || (next == Case::none && before == Case::capital);
}

// Shown as themselves, these show nothing or change how the rest is shown.
bool showsNothing(char32_t c) {
    return c < 0x20 || c == 0x7F || isCombiningMark(c) || (c >= 0x2000 && c <= 0x206F) ||
           (c >= 0xFE00 && c <= 0xFE0F) || c == 0xFEFF || (c >= 0xFFF0 && c <= 0xFFFF) ||
           (c >= 0xE0000 && c <= 0xE0FFF) || c == 0x115F || c == 0x1160 || c == 0x3164 ||
           c == 0x180E;
}

std::string quoted(char32_t c) {
    // Must come before showsNothing, whose ranges include U+FFFD and would print it as a code.
    if (c == kNotUtf8) {
        return "a byte that is not UTF-8";
    }
    if (showsNothing(c)) {
        char code[16];
        std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
        return code;
    }
    std::string out = "\"";
    appendUtf8(out, c);
    return out + "\"";
}

// More than this and listOf ends the list with an ellipsis, which keeps a message short for a long
// name in a foreign script.
constexpr std::size_t kMostListed = 8;

// The characters of `text` that `outside` says of, each once, as a list.
template <typename Outside>
std::string listOf(const std::vector<char32_t>& text, Outside outside) {
    // Holds all distinct matches in order of first appearance, not just the eight shown, so that
    // the end can tell whether some were left out.
    std::vector<char32_t> found;
    for (const char32_t c : text) {
        if (outside(c) && std::find(found.begin(), found.end(), c) == found.end()) {
            found.push_back(c);
        }
    }
    std::string list;
    for (std::size_t i = 0; i < found.size() && i < kMostListed; ++i) {
        if (i > 0) {
            list += ", ";
        }
        list += quoted(found[i]);
    }
    return found.size() > kMostListed ? list + ", …" : list;
}

// Why the host cannot open a file of this name: what the code page lacks,
// what Windows takes in no name, or both.
std::string whyUnfit(const std::vector<char32_t>& text, unsigned codePage,
                     const std::string& pageName) {
    // Characters Windows forbids are left out here even if the page lacks them too, so each
    // appears in one list only. Every character that fails fits() lands in one of the two, so the
    // result is empty only for a name that fits.
    const std::string lacking = listOf(
        text, [&](char32_t c) { return !windowsForbids(c) && !inCodePageHere(c, codePage); });
    const std::string forbidden = listOf(text, windowsForbids);
    std::string why;
    if (!lacking.empty()) {
        why = "it reads file names in " + pageName + ", which has no " + lacking;
    }
    if (!forbidden.empty()) {
        why += (why.empty() ? "" : "; ") + std::string("Windows takes no ") + forbidden +
               " in a file name";
    }
    return why;
}

// The name without its extension, as std::filesystem::path::stem() has it:
// a name that begins with its only dot has none.
std::string_view stemOf(std::string_view name) {
    // Only the last dot counts: "a.b.obj" gives "a.b", and ".obj" is returned whole.
    const std::size_t dot = name.rfind('.');
    return dot == std::string_view::npos || dot == 0 ? name : name.substr(0, dot);
}

std::string codePageName(unsigned codePage) {
    // The host's own page gets its descriptive name; any other is given by number.
    if (codePage != hostCodePage()) {
        return "code page " + std::to_string(codePage);
    }
    return hostCodePageName();
}

} // namespace

#if defined(_WIN32)

unsigned hostCodePage() {
    return GetACP();
}

std::string hostCodePageName() {
    return "the system's code page " + std::to_string(GetACP());
}

#else

unsigned hostCodePage() {
    return kUsualCodePage;
}

std::string hostCodePageName() {
    return "Windows' usual code page 1252";
}

#endif

bool fitsCodePage(std::string_view name, unsigned codePage) {
    // An empty name passes, having no character to fail.
    const std::vector<char32_t> text = decode(name);
    return std::all_of(text.begin(), text.end(), [&](char32_t c) { return fits(c, codePage); });
}

std::string nameInCodePage(std::string_view name, unsigned codePage) {
    // The whole name is decoded first because inCapitals needs the characters on both sides of a
    // letter, as they were before rewriting.
    const std::vector<char32_t> text = decode(name);
    std::string out;
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char32_t c = text[at];
        if (fits(c, codePage)) {
            appendUtf8(out, c);
            continue;
        }
        // Dropped without a trace, so "e" followed by U+0301 leaves plain "e"; further down it
        // would have become "_".
        if (isCombiningMark(c)) {
            continue;
        }
        if (const std::optional<Latin> latin = latinOf(c)) {
            // A spelling of one letter is already right as it stands, so only longer ones such as
            // "Ch" need the look at the neighbours.
            const bool capitals = latin->capital && latin->text.size() > 1 && inCapitals(text, at);
            out += capitals ? upperCase(latin->text) : latin->text;
            continue;
        }
        // Looks at the output, not the input, so a run gives one "_", and a "_" the name already
        // had just before it serves as well.
        if (out.empty() || out.back() != '_') {
            out.push_back('_');
        }
    }
    const std::size_t stemLength = stemOf(out).size();
    // True when everything before the extension is "_", or when nothing is left at all: "模型.asc"
    // has become "_.asc", with stem length 1 and its first other character at 1, and ends as
    // "model.asc". The extension is untouched.
    if (out.find_first_not_of('_') >= stemLength) {
        out.replace(0, stemLength, "model");
    }
    return out;
}

// Only the stem is converted, so the source's extension has no effect: "teapot.obj" and
// "teapot.stl" both give "teapot.asc".
std::string importedName(std::string_view sourceName, unsigned codePage) {
    return nameInCodePage(stemOf(sourceName), codePage) + ".asc";
}

std::optional<UnfitName> unfitName(std::string_view name, unsigned codePage) {
    if (fitsCodePage(name, codePage)) {
        return std::nullopt;
    }
    // The name has failed fitsCodePage by now, so whyUnfit has at least one character to list and
    // `why` is not empty.
    return UnfitName{whyUnfit(decode(name), codePage, codePageName(codePage)),
                     nameInCodePage(name, codePage)};
}

// Tests the name with its extension, since the host must open the file under exactly this name.
std::string unopenableNameWarning(std::string_view name, unsigned codePage) {
    const std::optional<UnfitName> unfit = unfitName(name, codePage);
    if (!unfit) {
        return {};
    }
    return "the host cannot open " + std::string(name) + ": " + unfit->why + "; rename it " +
           unfit->fitting;
}

std::string renamedNote(std::string_view sourceName, unsigned codePage) {
    // Tests the stem alone, as importedName replaces the extension: a character that does not fit
    // there calls for no note.
    const std::optional<UnfitName> unfit = unfitName(stemOf(sourceName), codePage);
    if (!unfit) {
        return {};
    }
    return std::string(sourceName) + " is written as " + importedName(sourceName, codePage) +
           " for the host: " + unfit->why;
}

std::string upperCase1252(std::string_view text) {
    std::string out;
    // Each mapping below keeps the number of UTF-8 bytes, so the result is exactly as long as the
    // input.
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const Decoded d = decodeAt(text, at);
        if (!d.valid) {
            // Copies the original byte; appending d.c would write the three bytes of U+FFFD
            // instead.
            out.push_back(text[at]);
            at += 1;
            continue;
        }
        char32_t c = d.c;
        // Small letters lie 0x20 above their capitals: "é" 0xE9 gives 0xC9. The division sign 0xF7
        // is excepted, as 0x20 below it is the multiplication sign.
        if ((c >= 'a' && c <= 'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7)) {
            c -= 0x20;
        } else if (c == 0xFF) {
            // The capital of "ÿ" lies outside that block; 0xDF, where the subtraction would lead,
            // is "ß".
            c = 0x178;
        } else if (c == 0x161 || c == 0x153 || c == 0x17E) {
            // For "š", "œ" and "ž" the capital is the code point just before.
            c -= 1;
        }
        appendUtf8(out, c);
        at += d.length;
    }
    return out;
}

std::size_t utf8Length(std::string_view text) {
    const Decoded d = decodeAt(text, 0);
    // decodeAt reports length 1 for a bad byte, which would look like an ASCII character; 0 keeps
    // them apart, and printableText relies on it to show the byte as an escape.
    return d.valid ? d.length : 0;
}

} // namespace kwo_files
