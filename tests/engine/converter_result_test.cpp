/*
 * Formats results as single lines and parses them back, expecting the same values on return and a
 * refusal for lines of another form.
 */
#include "engine/converter_result.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

namespace {

// A path is one line whatever it holds, and reads back byte for byte.
TEST(ConverterResult, AnOutputPathSurvivesTheLineWhateverItHolds) {
    // The name with a literal %0A shows that the percent sign must be escaped too, or it would
    // read back as a line feed.
    const std::string paths[] = {"/v/out.mp4", "/v/100% sure.mp4", "/v/two\nlines\r.mp4",
                                 "/v/%0A literally.mp4", "/v/ünïcödé clip.mkv"};
    for (const auto& path : paths) {
        const std::string line = CConverterResult::FormatOutputLine(path);
        EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << path;
        std::string read;
        ASSERT_TRUE(CConverterResult::ParseOutputLine(line, read)) << line;
        EXPECT_EQ(read, path);
    }
    // A refused line leaves the caller's string as it was, and a prefix with an empty path after
    // it is refused as well.
    std::string unchanged = "kept";
    EXPECT_FALSE(CConverterResult::ParseOutputLine("convert: the disk is full", unchanged));
    EXPECT_FALSE(CConverterResult::ParseOutputLine("convert-output: ", unchanged));
    EXPECT_EQ(unchanged, "kept");
}

TEST(ConverterResult, TheShortSourceLineReadsTheSameInEveryLocale) {
    testsupport::ScopedCommaLocale comma;
    const std::string line = CConverterResult::FormatShortSourceLine(6.9, 20.0);
    EXPECT_EQ(line, "convert-short-source: 6.900 20.000");
    double dReached = 0.0;
    double dExpected = 0.0;
    ASSERT_TRUE(CConverterResult::ParseShortSourceLine(line, dReached, dExpected));
    EXPECT_DOUBLE_EQ(dReached, 6.9);
    EXPECT_DOUBLE_EQ(dExpected, 20.0);
    // These fail for a decimal comma, a missing second number, extra text at the end and a
    // different prefix, in that order.
    for (const char* bad : {"convert-short-source: 6,9 20,0", "convert-short-source: 6.9",
                            "convert-short-source: 6.9 20.0 x", "frame= 1 time=6.9"}) {
        EXPECT_FALSE(CConverterResult::ParseShortSourceLine(bad, dReached, dExpected)) << bad;
    }
}

} // namespace
