// Text helpers used everywhere below the window: number and flag parsing, splitting, prefixes.
// Texts are UTF-8 std::string; letter-case operations work on ASCII letters only.
#pragma once

#include <string>
#include <vector>

class CStringUtil {
public:
    // Leading blanks, optional sign, decimal digits; the default when no number starts the text.
    static int ToInt(const std::string& text, int nDefault);
    // As ToInt, with an optional decimal point and fraction.
    static double ToDouble(const std::string& text, double dDefault);
    // "true", "yes", "on", "1" read true; "false", "no", "off", "0" read false (any letter case,
    // surrounding blanks ignored); anything else gives the default.
    static bool ToBOOL(const std::string& text, bool bDefault);
    // Appends the pieces of text between separators to pieces and returns how many were appended.
    // With nOptions 0 every piece is kept; SPLIT_SKIP_EMPTY drops empty pieces. An empty piece
    // that is kept is appended as emptyPiece.
    static constexpr int SPLIT_SKIP_EMPTY = 1;
    static int Split(const std::string& text, const std::string& separator,
                     std::vector<std::string>& pieces, int nOptions, const std::string& emptyPiece);
    // True when text begins with prefix; bCaseSensitive false compares ignoring letter case.
    static bool IsStartWith(const std::string& text, const std::string& prefix,
                            bool bCaseSensitive);

    static std::string ToLower(const std::string& text);
    static bool EqualsNoCase(const std::string& a, const std::string& b);
    // Removes blanks (space, tab, CR, LF) from both ends.
    static std::string Trim(const std::string& text);
    // dValue with nDecimals decimals and a decimal point, whatever the locale: "6.9".
    static std::string FormatFixed(double dValue, int nDecimals);
    // The longest head of text of at most nBytes bytes that does not split a UTF-8 character.
    static std::string CutUtf8(const std::string& text, size_t nBytes);
};
