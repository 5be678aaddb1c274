// A size limit as the window's "Fit in" box holds it: the list's common limits, a typed size
// read with the user's decimal mark, and the locale-free form the settings file keeps. The units
// and their reading are CSizeBudget's; only the number's writing is the user's.
#pragma once

#include <string>
#include <vector>

class CSizeLimitText {
public:
    // The box's list: empty (no limit) first, then the common limits ("8 MB" ... "100 MB").
    static std::vector<std::string> Entries();
    // The text in the box: true with llBytes 0 and an empty plain for an empty box, true with
    // the limit and its locale-free form ("1.5 GB" for "1,5 GB" under a comma locale) for a size;
    // false for anything else, a number with digit grouping too ("1.500 MB" is not guessed at).
    static bool Read(const std::string& shown, long long& llBytes, std::string& plain);
    // A locale-free form from the settings file as the box shows it; other text as it stands.
    static std::string Show(const std::string& plain);
};
