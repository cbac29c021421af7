// The names the host can open: which names a code page holds, the name the
// import writes instead, why, and the upper case of the stand-in's list.
// Away from Windows only Windows-1252 is known, so the rows of other code
// pages run in the Windows build (under Wine), which asks the system.
#include "files/code_page.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using kwo_files::fitsCodePage;
using kwo_files::importedName;
using kwo_files::nameInCodePage;

// One row of the name table. The expected verdict of fitsCodePage has no field of its own: it is
// true exactly when fitting equals name.
struct NameCase {
    const char* what;
    unsigned codePage;
    const char* name;
    const char* fitting; // the name itself when it fits
};

#if defined(_WIN32)
constexpr bool kEveryCodePage = true;
#else
constexpr bool kEveryCodePage = false;
#endif

// A run of characters with no Latin spelling becomes one _, so 模型 2.obj gives _ 2.obj. When that
// would leave nothing of the stem, model stands in: 模型.obj gives model.obj, while чай can be
// spelled and gives chai.
TEST(CodePage, KeepsWhatFitsAndWritesTheRestCloseBy) {
    const NameCase cases[] = {
        {"ASCII", 1252, "house.obj", "house.obj"},
        {"é under 1252", 1252, "théière.obj", "théière.obj"},
        {"the letters 1252 has beyond Latin-1", 1252, "Œuvre €.obj", "Œuvre €.obj"},
        {"Cyrillic under 1252", 1252, "чайник.obj", "chainik.obj"},
        {"a capital begins a word", 1252, "Чайник", "Chainik"},
        {"a word of capitals", 1252, "ЧАЙНИК.ASC", "CHAINIK.ASC"},
        {"a capital of several letters alone", 1252, "Щ-1", "Shch-1"},
        {"Ukrainian and Serbian letters", 1252, "їжак ђак", "izhak dak"},
        {"Greek under 1252", 1252, "Ελλάδα", "Ellada"},
        {"Latin marks 1252 lacks", 1252, "Łódź", "Lódz"},
        {"a combining mark goes", 1252, "e\xCC\x81te", "ete"},
        {"CJK under 1252, a run as one _", 1252, "模型 2.obj", "_ 2.obj"},
        {"only non-ASCII, nothing to write it in", 1252, "模型.obj", "model.obj"},
        {"only non-ASCII, written in Latin letters", 1252, "чай", "chai"},
        {"a byte that is not UTF-8", 1252,
         "a\xFF"
         "b",
         "a_b"},
        {"a character beyond the BMP", 1252, "\xF0\x9F\xAB\x96 pot", "_ pot"},
        {"characters Windows takes in no name", 1252, "a?b:c<d>|\"e*.obj", "a_b_c_d_e_.obj"},
        {"a control character", 1252, "e\x1B[31mX", "e_[31mX"},
        {"Cyrillic under 1251", 1251, "чайник.obj", "чайник.obj"},
        {"é under 1251", 1251, "théière", "theiere"},
        {"CJK under 932", 932, "模型.obj", "模型.obj"},
        {"Cyrillic under 932, which has it", 932, "чайник", "чайник"},
        {"é under 932", 932, "café", "cafe"},
        {"CJK under 1251", 1251, "模型", "model"},
    };
    for (const NameCase& c : cases) {
        // A skipped row leaves no trace in the test result, so a pass away from Windows says
        // nothing about the 932 and 1251 rows.
        if (c.codePage != kwo_files::kUsualCodePage && !kEveryCodePage) {
            continue;
        }
        SCOPED_TRACE(c.what);
        // One side has to be a std::string, since == on two const char* would compare addresses,
        // not text.
        const bool fits = std::string(c.fitting) == c.name;
        EXPECT_EQ(fitsCodePage(c.name, c.codePage), fits);
        EXPECT_EQ(nameInCodePage(c.name, c.codePage), c.fitting);
        // The replacement is put back through the check, so a row whose expected text lies outside
        // its own code page fails here even if the function returns that text.
        EXPECT_TRUE(fitsCodePage(nameInCodePage(c.name, c.codePage), c.codePage));
    }
}

// Just the last extension is replaced: модель.v2.glb loses .glb, keeps .v2 and becomes
// model.v2.asc. A name without a dot gets .asc added.
TEST(CodePage, TheImportedNameIsTheStemInTheCodePageWithAsc) {
    EXPECT_EQ(importedName("чайник.obj", 1252), "chainik.asc");
    EXPECT_EQ(importedName("модель.v2.glb", 1252), "model.v2.asc");
    EXPECT_EQ(importedName("模型.stl", 1252), "model.asc");
    EXPECT_EQ(importedName("house", 1252), "house.asc");
    EXPECT_EQ(importedName(".obj", 1252), ".obj.asc") << "a name that begins with its only dot";
}

TEST(CodePage, SaysWhichCharactersDoNotFit) {
    const std::optional<kwo_files::UnfitName> unfit = kwo_files::unfitName("чайник.asc", 1252);
    // An assertion that ends the test, because the lines below dereference the optional.
    ASSERT_TRUE(unfit);
    EXPECT_EQ(unfit->fitting, "chainik.asc");
    const std::string list = "which has no \"ч\", \"а\", \"й\", \"н\", \"и\", \"к\"";
    EXPECT_EQ(unfit->why.substr(unfit->why.size() - list.size()), list) << unfit->why;
    EXPECT_EQ(unfit->why.find("it reads file names in "), 0u) << unfit->why;
    // A name that fits yields an empty optional, not an UnfitName with an empty reason.
    EXPECT_FALSE(kwo_files::unfitName("théière.asc", 1252));

    // Here listed is the end of the reason. Characters outside the code page and characters
    // Windows refuses get separate clauses, in that order, joined by a semicolon. Of the ten
    // letters in абвгдежзий the first eight are named and … stands for the other two.
    const struct {
        const char* what;
        const char* name;
        const char* listed;
    } cases[] = {
        {"each character once", "аааб", "which has no \"а\", \"б\""},
        {"at most eight", "абвгдежзий",
         "which has no \"а\", \"б\", \"в\", \"г\", \"д\", \"е\", "
         "\"ж\", \"з\", …"},
        {"one that shows nothing by its number",
         "a\xE2\x80\xAE"
         "b",
         "which has no U+202E"},
        {"a combining mark by its number", "e\xCC\x81", "which has no U+0301"},
        {"a byte that is not UTF-8", "a\xC3", "which has no a byte that is not UTF-8"},
        {"what Windows takes in no name", "a?b", "Windows takes no \"?\" in a file name"},
        {"a control character by its number", "e\x1B", "Windows takes no U+001B in a file name"},
        {"both", "ч?", "which has no \"ч\"; Windows takes no \"?\" in a file name"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<kwo_files::UnfitName> said = kwo_files::unfitName(c.name, 1252);
        ASSERT_TRUE(said);
        const std::string listed = c.listed;
        // The sizes are unsigned: with a reason shorter than listed, the subtraction below would
        // wrap to a huge position and substr would throw.
        ASSERT_GE(said->why.size(), listed.size());
        EXPECT_EQ(said->why.substr(said->why.size() - listed.size()), listed) << said->why;
    }
}

// Both sentences are empty when there is nothing to tell. For théière.obj that holds although the
// import changes its extension: the note is about letters that had to be replaced.
TEST(CodePage, TheSentencesNameTheFileAndTheWayOut) {
    const std::string warning = kwo_files::unopenableNameWarning("ЧАЙНИК.ASC", 1252);
    EXPECT_EQ(warning.find("the host cannot open ЧАЙНИК.ASC: it reads"), 0u) << warning;
    EXPECT_NE(warning.find("; rename it CHAINIK.ASC"), std::string::npos) << warning;
    EXPECT_EQ(kwo_files::unopenableNameWarning("CUBE.ASC", 1252), "");
    const std::string note = kwo_files::renamedNote("чайник.obj", 1252);
    EXPECT_EQ(note.find("чайник.obj is written as chainik.asc for the host: it reads"), 0u) << note;
    EXPECT_EQ(kwo_files::renamedNote("théière.obj", 1252), "");
}

// Upper case is not one fixed offset: à and þ move down by 0x20, but ÷ in the same range must
// stay, and ÿ goes to Ÿ, far from it in Unicode. ß and µ stay because 1252 has no capital for
// them. Cyrillic letters and bytes that are not UTF-8 pass through unchanged, while the ASCII
// letters beside such bytes are still raised.
TEST(CodePage, UpperCasesAsWindows1252Does) {
    const struct {
        const char* text;
        const char* upper;
    } cases[] = {
        {"cube.asc", "CUBE.ASC"},
        {"théière.asc", "THÉIÈRE.ASC"},
        {"àþ ÷ ß µ", "ÀÞ ÷ ß µ"},
        {"ÿ œ š ž", "Ÿ Œ Š Ž"},
        {"чайник", "чайник"},
        {"a\xFF"
         "b\xC3",
         "A\xFF"
         "B\xC3"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(kwo_files::upperCase1252(c.text), c.upper) << c.text;
    }
}

} // namespace
