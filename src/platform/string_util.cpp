/*
 * Reads numbers and booleans from text, splits, trims, compares and cuts text, and writes doubles
 * with fixed decimals, none of it depending on the process locale. The number parsers skip leading
 * blanks, take the digits they find and ignore whatever follows, and they fall back on the
 * caller's default when no digit is there. Blank and case tests look at ASCII bytes only, so the
 * bytes of multi-byte UTF-8 characters pass through unchanged. No state is kept between calls.
 */
#include "platform/string_util.h"

#include <charconv>

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Plain ASCII tests: tolower under a Latin-1 locale would change bytes of UTF-8 text.
char LowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

} // namespace

// "  -12px" gives -12; "px" and a lone "-" give nDefault. Numbers beyond the range of int are
// clamped to its nearest end, not replaced by the default.
int CStringUtil::ToInt(const std::string& text, int nDefault) {
    size_t i = 0;
    while (i < text.size() && IsBlank(text[i])) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    if (i >= text.size() || !IsDigit(text[i])) {
        return nDefault;
    }
    long long value = 0;
    for (; i < text.size() && IsDigit(text[i]); ++i) {
        // Further digits are skipped once value has reached 10'000'000'000, so it never exceeds
        // 99'999'999'999 and cannot overflow, yet is still large enough to be clamped below.
        if (value < 10'000'000'000LL) {
            value = value * 10 + (text[i] - '0');
        }
    }
    value = negative ? -value : value;
    if (value > 2147483647LL) {
        return 2147483647;
    }
    if (value < -2147483648LL) {
        return -2147483647 - 1;
    }
    return static_cast<int>(value);
}

double CStringUtil::ToDouble(const std::string& text, double dDefault) {
    size_t i = 0;
    while (i < text.size() && IsBlank(text[i])) {
        ++i;
    }
    size_t start = i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        ++i;
    }
    const size_t digitsStart = i;
    while (i < text.size() && IsDigit(text[i])) {
        ++i;
    }
    bool anyDigit = i > digitsStart;
    if (i < text.size() && text[i] == '.') {
        ++i;
        const size_t fractionStart = i;
        while (i < text.size() && IsDigit(text[i])) {
            ++i;
        }
        anyDigit = anyDigit || i > fractionStart;
    }
    // "5." and ".5" both pass, as one digit on either side of the point is enough; "." and "-" do
    // not.
    if (!anyDigit) {
        return dDefault;
    }
    // from_chars ignores the locale: under a German LC_NUMERIC strtod would stop at the '.'.
    // Only the characters checked above reach it, so no hex or exponent form sneaks in.
    if (text[start] == '+') {
        // from_chars takes a leading '-' but rejects a '+'.
        ++start;
    }
    // from_chars leaves value alone when the number is out of range, so the default is returned
    // then too.
    double value = dDefault;
    std::from_chars(text.data() + start, text.data() + i, value, std::chars_format::fixed);
    return value;
}

// Unlike the number parsers it needs the whole trimmed text to match: " Yes " is true, while "2"
// or "yes please" gives bDefault.
bool CStringUtil::ToBOOL(const std::string& text, bool bDefault) {
    const std::string value = ToLower(Trim(text));
    if (value == "true" || value == "yes" || value == "on" || value == "1") {
        return true;
    }
    if (value == "false" || value == "no" || value == "off" || value == "0") {
        return false;
    }
    return bDefault;
}

// Pieces are appended to what the vector already holds, and the result counts only those added
// here. "a,,b" split at "," adds three pieces, the middle one being emptyPiece; with
// SPLIT_SKIP_EMPTY it adds two.
int CStringUtil::Split(const std::string& text, const std::string& separator,
                       std::vector<std::string>& pieces, int nOptions,
                       const std::string& emptyPiece) {
    int count = 0;
    auto add = [&](std::string piece) {
        if (piece.empty()) {
            if ((nOptions & SPLIT_SKIP_EMPTY) != 0) {
                return;
            }
            piece = emptyPiece;
        }
        pieces.push_back(std::move(piece));
        ++count;
    };
    // An empty separator would be found at start each time without moving on, and the loop below
    // would never end.
    if (separator.empty()) {
        add(text);
        return count;
    }
    size_t start = 0;
    for (;;) {
        const size_t pos = text.find(separator, start);
        if (pos == std::string::npos) {
            add(text.substr(start));
            return count;
        }
        add(text.substr(start, pos - start));
        start = pos + separator.size();
    }
}

bool CStringUtil::IsStartWith(const std::string& text, const std::string& prefix,
                              bool bCaseSensitive) {
    if (prefix.size() > text.size()) {
        return false;
    }
    if (bCaseSensitive) {
        return text.compare(0, prefix.size(), prefix) == 0;
    }
    return EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

std::string CStringUtil::ToLower(const std::string& text) {
    std::string lower = text;
    for (char& c : lower) {
        c = LowerAscii(c);
    }
    return lower;
}

bool CStringUtil::EqualsNoCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (LowerAscii(a[i]) != LowerAscii(b[i])) {
            return false;
        }
    }
    return true;
}

std::string CStringUtil::Trim(const std::string& text) {
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && IsBlank(text[begin])) {
        ++begin;
    }
    while (end > begin && IsBlank(text[end - 1])) {
        --end;
    }
    return text.substr(begin, end - begin);
}

// "a\xC3\xA9" cut to 2 bytes would split the last character, so the cut moves back to 1 and gives
// "a".
std::string CStringUtil::CutUtf8(const std::string& text, size_t nBytes) {
    size_t length = nBytes >= text.size() ? text.size() : nBytes;
    // A continuation byte at the cut means the character before it would be split.
    while (length > 0 && length < text.size() &&
           (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) {
        --length;
    }
    return text.substr(0, length);
}

std::string CStringUtil::FormatFixed(double dValue, int nDecimals) {
    char text[64];
    const auto result =
        std::to_chars(text, text + sizeof text, dValue, std::chars_format::fixed, nDecimals);
    // A number too long for the 64 bytes gives empty text.
    return result.ec == std::errc() ? std::string(text, result.ptr) : std::string();
}
