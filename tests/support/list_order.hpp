// Model file names in the order the system's sorted, upper-case model list
// shows them (Wine's combo box gave exactly this order). Shared by the panel
// tests on Linux, where the Win32 stand-in sorts, and on Windows.
#pragma once

#include "tests/support/effect_driver.hpp"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace effect_test {

inline constexpr const char* kSortedModelNames[] = {
    // An underscore is punctuation: before every letter.
    "A_B.ASC",
    "AB.ASC",
    // A shorter name comes before the longer one it begins.
    "CUBE.ASC",
    // Hyphens and apostrophes are passed over, so all of these read as CUBE2.
    // Then they break the tie: the name whose first one stands later comes
    // first, and at the same place an apostrophe before a hyphen.
    "CUBE2.ASC",
    "CUBE2-.ASC",
    "CUBE'2.ASC",
    "CUBE-2.ASC",
    "C-UBE-2.ASC",
    "-CUBE2.ASC",
    // Every other character allowed in a file name once, in its place:
    // punctuation, then digits, then letters.
    "X .ASC",
    "X!.ASC",
    "X#.ASC",
    "X$.ASC",
    "X%.ASC",
    "X&.ASC",
    "X(.ASC",
    "X).ASC",
    "X,.ASC",
    "X..ASC",
    "X.ASC",
    "X'.ASC",
    "X-.ASC",
    "X;.ASC",
    "X@.ASC",
    "X[.ASC",
    "X].ASC",
    "X^.ASC",
    "X_.ASC",
    "X`.ASC",
    "X{.ASC",
    "X}.ASC",
    "X~.ASC",
    "X+.ASC",
    "X=.ASC",
    "X0.ASC",
    "X1.ASC",
    "X9.ASC",
    "XA.ASC",
    "XZ.ASC",
};

inline std::vector<std::string> sortedModelNames() {
    return {std::begin(kSortedModelNames), std::end(kSortedModelNames)};
}

// Puts a model under every name of the table into the module's folder, in
// reverse order and in lower case: neither the folder's order nor the files'
// case may show in the list.
inline void writeSortedModelNames() {
    const std::vector<std::string> names = sortedModelNames();
    for (auto name = names.rbegin(); name != names.rend(); ++name) {
        std::string lower = *name;
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        writeModel(lower, sampleModel("cube"));
    }
}

// The list's entries that are names of the table, in the list's order; other
// tests of the process put their own files in the folder too.
inline std::vector<std::string> sortedNamesListed(const std::vector<std::string>& entries) {
    const std::vector<std::string> names = sortedModelNames();
    const std::set<std::string> wanted(names.begin(), names.end());
    std::vector<std::string> listed;
    std::copy_if(entries.begin(), entries.end(), std::back_inserter(listed),
                 [&](const std::string& entry) { return wanted.count(entry) != 0; });
    return listed;
}

} // namespace effect_test
