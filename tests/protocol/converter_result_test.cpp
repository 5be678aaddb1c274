#include "protocol/converter_result.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

namespace {

// A path is one line whatever it holds, and reads back byte for byte.
TEST(ConverterResult, AnOutputPathSurvivesTheLineWhateverItHolds) {
    const std::string paths[] = {"/v/out.mp4", "/v/100% sure.mp4", "/v/two\nlines\r.mp4",
                                 "/v/%0A literally.mp4", "/v/ünïcödé clip.mkv"};
    for (const auto& path : paths) {
        const std::string line = CConverterResult::FormatOutputLine(path);
        EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << path;
        std::string read;
        ASSERT_TRUE(CConverterResult::ParseOutputLine(line, read)) << line;
        EXPECT_EQ(read, path);
    }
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
    for (const char* bad : {"convert-short-source: 6,9 20,0", "convert-short-source: 6.9",
                            "convert-short-source: 6.9 20.0 x", "frame= 1 time=6.9"}) {
        EXPECT_FALSE(CConverterResult::ParseShortSourceLine(bad, dReached, dExpected)) << bad;
    }
}

// The chosen crf reads back from the line people see, whatever the locale wrote it in.
TEST(ConverterResult, TheQualityLineNamesTheChosenCrfAndItsProbes) {
    testsupport::ScopedCommaLocale comma;
    const std::string line = CConverterResult::FormatQualityLine(
        24, {{28, 0.97124}, {22, 0.98661}, {16, 0.99342}}, 3, 2.0, 4.06);
    EXPECT_EQ(line, "convert: auto quality chose crf 24 (SSIM 0.9712 at crf 28, 0.9866 at crf 22, "
                    "0.9934 at crf 16; 3 samples of 2.0 s, 4.1 s of sampling)");
    int nCrf = -1;
    std::string text;
    ASSERT_TRUE(CConverterResult::ParseQualityLine(line, nCrf, text));
    EXPECT_EQ(nCrf, 24);
    EXPECT_EQ(text, line.substr(std::string("convert: ").size()));
    EXPECT_EQ(CConverterResult::FormatQualityLine(40, {{40, 0.99}}, 1, 1.0, 0.5),
              "convert: auto quality chose crf 40 (SSIM 0.9900 at crf 40; 1 sample of 1.0 s, 0.5 s "
              "of sampling)");
    for (const char* other : {"convert: auto quality keeps the profile's crf: no SSIM",
                              "convert: auto quality chose crf x", "auto quality chose crf 24",
                              "convert: the disk is full"}) {
        EXPECT_FALSE(CConverterResult::ParseQualityLine(other, nCrf, text)) << other;
    }
    EXPECT_EQ(nCrf, 24);
}

// A run whose samples could not be made says so, apart from the chosen-crf line.
TEST(ConverterResult, TheKeptQualityLineSaysWhyTheProfilesCrfStayed) {
    const std::string line = CConverterResult::FormatQualityKeptLine("no space left on device");
    EXPECT_EQ(line, "convert: auto quality keeps the profile's crf: no space left on device");
    std::string text;
    ASSERT_TRUE(CConverterResult::ParseQualityKeptLine(line, text));
    EXPECT_EQ(text, "auto quality keeps the profile's crf: no space left on device");
    for (const char* other :
         {"convert: auto quality chose crf 24 (SSIM 0.99)",
          "auto quality keeps the profile's crf: x", "convert: the disk is full"}) {
        EXPECT_FALSE(CConverterResult::ParseQualityKeptLine(other, text)) << other;
    }
}

} // namespace
