// File names as the host meets them. The host is an 8-bit Windows program:
// it lists and opens the effect's models by names in the system's code page,
// and a name with a character outside it reaches it as question marks and
// does not open. So the import gives its files names the code page holds,
// kwo-host check warns of a name it does not, and so does the page.
//
// Names are UTF-8 text here. The code page is the system's on Windows; where
// the host's is not known (Linux, the page) it is Windows-1252, the usual one.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kwo_files {

inline constexpr unsigned kUsualCodePage = 1252;

// The code page the host reads names in: GetACP() on Windows, else 1252.
unsigned hostCodePage();

// "the system's code page 1252" on Windows, "Windows' usual code page 1252"
// elsewhere.
std::string hostCodePageName();

// Whether every character of the name has a place in the code page. Away
// from Windows only Windows-1252 is known; any other number is taken as it.
bool fitsCodePage(std::string_view name, unsigned codePage);

// A name close to `name` that the code page holds: each character it holds
// is kept; a letter it lacks is written in Latin letters (Cyrillic and Greek
// by a small table, a Latin letter with a mark without the mark: under 1252
// "чайник" gives "chainik" and "Łódź" "Lódz"); a combining mark goes; any
// other run of characters it lacks becomes one "_" ("模型 2" gives "_ 2"
// under 1252 and stays under 932). A stem left with nothing but "_" is
// "model".
std::string nameInCodePage(std::string_view name, unsigned codePage);

// The name the import gives the model file it makes from a file called
// `sourceName`: its stem in the code page, with ".asc".
std::string importedName(std::string_view sourceName, unsigned codePage);

// Why the host cannot open a file of this name, and a name it could: empty
// when the code page holds the name. `why`, said of the host, reads "it
// reads file names in the system's code page 1252, which has no "ч", "а",
// "й", "н", "и", "к"";
// the characters are listed once each, at most eight of them, and one that
// shows nothing (a format or combining character) as U+XXXX.
struct UnfitName {
    std::string why;
    std::string fitting;
};
std::optional<UnfitName> unfitName(std::string_view name, unsigned codePage);

// What kwo-host check and the page say of a file the host cannot open:
// "the host cannot open ЧАЙНИК.ASC: WHY; rename it CHAINIK.ASC"; empty when
// it can.
std::string unopenableNameWarning(std::string_view name, unsigned codePage);

// What the import says when its file is not named as the model:
// "чайник.obj is written as chainik.asc for the host: WHY"; empty when it is.
std::string renamedNote(std::string_view sourceName, unsigned codePage);

// Text upper-cased as a Windows-1252 system does it in an upper-case list
// (CBS_UPPERCASE) and when it compares names without regard to case: every
// letter of Windows-1252 that has a capital there gets it ("théière.asc"
// gives "THÉIÈRE.ASC", ÿ gives Ÿ, œ gives Œ), every other character stays,
// and so does a byte that is not UTF-8.
std::string upperCase1252(std::string_view text);

// The bytes the UTF-8 character at the start of `text` (not empty) takes, or
// 0 where they begin none (overlong forms, surrogates and values past
// U+10FFFF included).
std::size_t utf8Length(std::string_view text);

} // namespace kwo_files
