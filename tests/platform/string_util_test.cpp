/*
 * Checks how CStringUtil reads numbers and flag words from text, writes fixed-point numbers,
 * splits strings and compares them without regard to case. Most tests walk a table of inputs and
 * print the failing text. The fallback value passed in differs from what a readable row should
 * give, so a result shows whether the text was read or the fallback returned. Two tests switch to
 * a comma locale for their own scope and skip where that locale cannot be set.
 */
#include "platform/string_util.h"

#include "support/test_support.h"

#include <climits>
#include <gtest/gtest.h>

namespace {

TEST(StringUtil, ToIntReadsALeadingNumberOrGivesTheDefault) {
    // Leading blanks and one sign directly before the digits are accepted, and reading stops at
    // the first character that is no digit: "0x10" gives 0 because it stops at the x. Without a
    // digit the default comes back, and a number too large for int is clamped to INT_MAX or
    // INT_MIN instead of wrapping.
    const struct {
        const char* text;
        int expected;
    } cases[] = {
        {"42", 42},
        {"  -7", -7},
        {"+3", 3},
        {"\t12abc", 12},
        {"007", 7},
        {"0x10", 0},
        {"", -99},
        {"abc", -99},
        {"-", -99},
        {" + 5", -99},
        {"99999999999", INT_MAX},
        {"-99999999999", INT_MIN},
        {"2147483647", INT_MAX},
        {"-2147483648", INT_MIN},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CStringUtil::ToInt(c.text, -99), c.expected) << '"' << c.text << '"';
    }
}

TEST(StringUtil, ToDoubleReadsADecimalNumberOrGivesTheDefault) {
    // Only plain decimal notation counts. "1e3" stops at the e and gives 1.0, "0x1p3" stops at the
    // x and gives 0.0, and the words inf and nan give the default. One side of the point may be
    // empty, but a point alone is no number.
    const struct {
        const char* text;
        double expected;
    } cases[] = {
        {"1.5", 1.5},  {" -2.25", -2.25}, {"+.5", 0.5},  {"5.", 5.0},  {"29.97fps", 29.97},
        {"1e3", 1.0},  {"0x1p3", 0.0},    {"", -1.0},    {".", -1.0},  {"-", -1.0},
        {"abc", -1.0}, {"inf", -1.0},     {"nan", -1.0}, {"1,5", 1.0},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(CStringUtil::ToDouble(c.text, -1.0), c.expected) << '"' << c.text << '"';
    }
}

// The window runs with the user's locale (Qt sets it); a comma locale must not change numbers.
TEST(StringUtil, ToDoubleIgnoresTheDecimalCommaOfTheLocale) {
    const testsupport::ScopedCommaLocale commaLocale;
    // Without the locale the check below would pass without having tested anything, so the test is
    // skipped instead.
    if (!commaLocale.IsSet()) {
        GTEST_SKIP() << "localedef could not build de_DE.UTF-8";
    }
    EXPECT_DOUBLE_EQ(CStringUtil::ToDouble("23.976", 0.0), 23.976);
}

// Numbers written into a command, a script or JSON: a point and no grouping in every locale.
TEST(StringUtil, FormatFixedWritesADecimalPointWhateverTheLocale) {
    // 30000/1001 is 29.97002..., so three decimals keep the trailing zero of 29.970. -1.25 is
    // exact in binary and lies halfway between two results; the tie goes to the even digit, hence
    // -1.2.
    const struct {
        double value;
        int decimals;
        const char* text;
    } cases[] = {
        {6.9, 1, "6.9"},
        {25.0, 3, "25.000"},
        {30000.0 / 1001.0, 3, "29.970"},
        {24000.0 / 1001.0, 6, "23.976024"},
        {2.0, 6, "2.000000"},
        {-1.25, 1, "-1.2"},
        {1234567.0, 2, "1234567.00"},
        {29.97, 0, "30"},
    };
    // This pass comes before the locale changes, so the table is checked even on a machine where
    // the second pass is skipped.
    for (const auto& c : cases) {
        EXPECT_EQ(CStringUtil::FormatFixed(c.value, c.decimals), c.text) << c.text;
    }
    const testsupport::ScopedCommaLocale commaLocale;
    if (!commaLocale.IsSet()) {
        GTEST_SKIP() << "localedef could not build de_DE.UTF-8";
    }
    for (const auto& c : cases) {
        EXPECT_EQ(CStringUtil::FormatFixed(c.value, c.decimals), c.text)
            << "under de_DE: " << c.text;
    }
}

TEST(StringUtil, ToBOOLKnowsTheFlagWordsAndOtherwiseGivesTheDefault) {
    // Each word is read with the opposite value as default, so only a recognised word can pass.
    for (const char* text : {"true", "TRUE", " Yes ", "on", "1", "\ttrue\r\n"}) {
        EXPECT_TRUE(CStringUtil::ToBOOL(text, false)) << text;
    }
    for (const char* text : {"false", "False", "no", "OFF", "0", " 0 "}) {
        EXPECT_FALSE(CStringUtil::ToBOOL(text, true)) << text;
    }
    // Each text is tried with both defaults and must hand back the one it was given. Numbers other
    // than 0 and 1 are no flags, and blanks are ignored around a word but not inside it.
    for (const char* text : {"", "2", "truee", "y", "-1", "t rue"}) {
        EXPECT_TRUE(CStringUtil::ToBOOL(text, true)) << text;
        EXPECT_FALSE(CStringUtil::ToBOOL(text, false)) << text;
    }
}

TEST(StringUtil, SplitAppendsPiecesInOrderAndCountsThem) {
    const struct {
        const char* text;
        const char* separator;
        int options;
        std::vector<std::string> pieces;
    } cases[] = {
        {"a,b,,c", ",", 0, {"a", "b", "<e>", "c"}},
        {"a,b,,c", ",", CStringUtil::SPLIT_SKIP_EMPTY, {"a", "b", "c"}},
        {",a,", ",", 0, {"<e>", "a", "<e>"}},
        {"-vcodec mpeg4 -b 800k", " ", 0, {"-vcodec", "mpeg4", "-b", "800k"}},
        {"one::two:three", "::", 0, {"one", "two:three"}},
        {"whole", ";", 0, {"whole"}},
        {"", ",", 0, {"<e>"}},
        {"", ",", CStringUtil::SPLIT_SKIP_EMPTY, {}},
        {"a,b", "", 0, {"a,b"}},
    };
    for (const auto& c : cases) {
        // The element already in the vector proves that Split appends and does not clear, and that
        // its count covers the new pieces only. "a,b,,c" adds four pieces, the empty one written
        // as "<e>", or three when empty pieces are skipped. An empty separator leaves the text
        // whole.
        std::vector<std::string> pieces = {"kept"};
        const int count = CStringUtil::Split(c.text, c.separator, pieces, c.options, "<e>");
        std::vector<std::string> expected = {"kept"};
        expected.insert(expected.end(), c.pieces.begin(), c.pieces.end());
        EXPECT_EQ(pieces, expected) << '"' << c.text << '"';
        EXPECT_EQ(count, static_cast<int>(c.pieces.size())) << '"' << c.text << '"';
    }
}

TEST(StringUtil, CaseHelpersTouchOnlyAsciiLetters) {
    // The last argument asks for an exact match of case when true. A text shorter than the prefix
    // never matches.
    EXPECT_TRUE(CStringUtil::IsStartWith("frame=  12", "FRAME=", false));
    EXPECT_FALSE(CStringUtil::IsStartWith("frame=  12", "FRAME=", true));
    EXPECT_FALSE(CStringUtil::IsStartWith("fr", "frame", false));
    // B becomes b, but Ä keeps its case: the bytes of a UTF-8 character outside ASCII pass through
    // unchanged.
    EXPECT_EQ(CStringUtil::ToLower("Größe ÄB"), "größe Äb");
    EXPECT_TRUE(CStringUtil::EqualsNoCase("/Home/Videos", "/home/VIDEOS"));
    EXPECT_FALSE(CStringUtil::EqualsNoCase("/home/a", "/home/ab"));
    EXPECT_EQ(CStringUtil::Trim(" \t name \r\n"), "name");
    EXPECT_EQ(CStringUtil::Trim(" \t "), "");
}

} // namespace
