/*
 * Checks the texts and numbers that CMediaInfo derives from its stored streams. The tests fill the
 * object by hand through AddVideo and AddAudio, or set the frame size directly, and then read it
 * through the getters. A rule that runs through them is that a missing stream gives an empty text,
 * while a stream that exists with a zero value gives "0".
 */
#include "media/media_info.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

namespace {

// The ordinal is the key the getters look up. The count is taken from the map's size after the
// insertion, so adding an ordinal again replaces the stream and leaves the count alone.
void AddVideo(CMediaInfo& info, int nOrdinal, double dBitrate, int nNum, int nDen) {
    auto stream = std::make_unique<CVideoStreamInfo>();
    stream->m_ordinal = nOrdinal;
    stream->m_decodable = 1;
    stream->m_bitrate = dBitrate;
    stream->m_frameRateNum = nNum;
    stream->m_frameRateDen = nDen;
    info.m_videoStreams[nOrdinal] = std::move(stream);
    info.m_videoCount = static_cast<int>(info.m_videoStreams.size());
}

void AddAudio(CMediaInfo& info, int nOrdinal, double dBitrate, int nSampleRate, int nChannels) {
    auto stream = std::make_unique<CAudioStreamInfo>();
    stream->m_ordinal = nOrdinal;
    stream->m_decodable = 1;
    stream->m_bitrate = dBitrate;
    stream->m_sampleRate = nSampleRate;
    stream->m_channels = nChannels;
    info.m_audioStreams[nOrdinal] = std::move(stream);
    info.m_audioCount = static_cast<int>(info.m_audioStreams.size());
}

TEST(MediaInfo, FrameSizeNeedsBothDimensions) {
    // One missing or negative side empties the whole text, so a half-known size such as "720*0" is
    // never returned.
    const struct {
        int width;
        int height;
        const char* text;
    } cases[] = {{720, 576, "720*576"}, {720, 0, ""}, {0, 576, ""}, {-720, 576, ""}};
    for (const auto& c : cases) {
        CMediaInfo info;
        info.m_width = c.width;
        info.m_height = c.height;
        EXPECT_EQ(info.GetFrameSize(), c.text) << c.width << "x" << c.height;
    }
}

// 30000 / 1001 is 29.97003, shown as "29.970" while the numeric getter keeps the full value. A
// zero denominator must give 0.0 and not an infinite rate.
TEST(MediaInfo, FrameRateTextHasThreeDecimalsAndTreatsANonPositiveRateAsMissing) {
    const struct {
        int num;
        int den;
        const char* text;
        double value;
    } cases[] = {
        {30000, 1001, "29.970", 30000.0 / 1001.0},
        {25, 1, "25.000", 25.0},
        {25, 0, "", 0.0},
        {0, 1, "", 0.0},
        {-25, 1, "", 0.0},
        {25, -1, "", 0.0},
    };
    for (const auto& c : cases) {
        CMediaInfo info;
        AddVideo(info, 0, 0.0, c.num, c.den);
        EXPECT_EQ(info.GetVideoFrameRateText(0), c.text) << c.num << "/" << c.den;
        EXPECT_DOUBLE_EQ(info.GetVideoFrameRate(0), c.value) << c.num << "/" << c.den;
    }
}

// The text becomes the converter's -r value, which must not take the window's decimal comma.
TEST(MediaInfo, FrameRateTextKeepsItsPointUnderACommaLocale) {
    // The locale holds for the lifetime of this object, so it has to stay in scope until the last
    // comparison.
    const testsupport::ScopedCommaLocale commaLocale;
    // Without the locale the decimal point would be there anyway and the test would prove nothing,
    // so it is skipped.
    if (!commaLocale.IsSet()) {
        GTEST_SKIP() << "localedef could not build de_DE.UTF-8";
    }
    const struct {
        int num;
        int den;
        const char* text;
    } cases[] = {
        {30000, 1001, "29.970"}, {25, 1, "25.000"},   {24000, 1001, "23.976"},
        {1, 3, "0.333"},         {120, 1, "120.000"},
    };
    for (const auto& c : cases) {
        CMediaInfo info;
        AddVideo(info, 0, 0.0, c.num, c.den);
        EXPECT_EQ(info.GetVideoFrameRateText(0), c.text) << c.num << "/" << c.den;
    }
}

TEST(MediaInfo, AudioTextsAreWholeNumbersWithTheFractionDropped) {
    CMediaInfo info;
    AddAudio(info, 0, 128000.0, 44100, 2);
    // 95999.7 tells dropping from rounding: rounding would give "96000".
    AddAudio(info, 1, 95999.7, 0, 0);
    EXPECT_EQ(info.GetAudioBitrate(0), "128000");
    EXPECT_EQ(info.GetAudioSampleRate(0), "44100");
    EXPECT_EQ(info.GetAudioChannels(0), "2");
    EXPECT_EQ(info.GetAudioBitrate(1), "95999");
    // A found stream with zero values still answers with "0".
    EXPECT_EQ(info.GetAudioSampleRate(1), "0");
    EXPECT_EQ(info.GetAudioChannels(1), "0");
    EXPECT_EQ(info.IsAudioDecodable(1), 1);
}

TEST(MediaInfo, VideoBitrateIsTheStoredRateAsAWholeNumber) {
    CMediaInfo info;
    AddVideo(info, 0, 1500000.9, 25, 1);
    EXPECT_EQ(info.GetVideoBitrate(0), "1500000");
    // A second stream under its own ordinal; its zero rate reads "0" because the stream exists.
    AddVideo(info, 1, 0.0, 25, 1);
    EXPECT_EQ(info.GetVideoBitrate(1), "0");
}

// Converting a double outside the int range is undefined in C++, so the value has to be limited
// before the conversion. 1e12 gives the largest int and -1e12 the smallest.
TEST(MediaInfo, ABitrateBeyondTheIntRangeIsClampedNotWrapped) {
    CMediaInfo info;
    AddAudio(info, 0, 1e12, 44100, 2);
    AddVideo(info, 0, -1e12, 25, 1);
    EXPECT_EQ(info.GetAudioBitrate(0), "2147483647");
    EXPECT_EQ(info.GetVideoBitrate(0), "-2147483648");
}

TEST(MediaInfo, AMissingStreamGivesEmptyTextsAndNotDecodable) {
    CMediaInfo info;
    // The streams at ordinal 0 have usable values, so a getter that fell back to the first stream
    // would be noticed.
    AddVideo(info, 0, 800000.0, 25, 1);
    AddAudio(info, 0, 128000.0, 44100, 2);
    // Only ordinal 0 exists of each kind; ordinal 1 is missing.
    EXPECT_EQ(info.GetVideoBitrate(1), "");
    EXPECT_EQ(info.GetVideoFrameRateText(1), "");
    EXPECT_EQ(info.GetVideoFrameRate(1), 0.0);
    EXPECT_EQ(info.IsVideoDecodable(1), 0);
    EXPECT_EQ(info.GetAudioBitrate(1), "");
    EXPECT_EQ(info.GetAudioChannels(1), "");
    EXPECT_EQ(info.GetAudioSampleRate(1), "");
    EXPECT_EQ(info.IsAudioDecodable(1), 0);

    // With no streams at all the answers are the same as for a missing ordinal. Being const, the
    // object also requires that these getters do not insert an entry while looking one up.
    const CMediaInfo silent;
    EXPECT_EQ(silent.GetAudioBitrate(0), "");
    EXPECT_EQ(silent.GetAudioChannels(0), "");
    EXPECT_EQ(silent.GetAudioSampleRate(0), "");
    EXPECT_EQ(silent.IsAudioDecodable(0), 0);
    EXPECT_EQ(silent.GetFrameSize(), "");
}

// The flag is changed on the stored stream between two calls, so the getter has to read it anew
// and not keep an earlier answer.
TEST(MediaInfo, DecodableFlagIsThatOfTheStream) {
    CMediaInfo info;
    AddVideo(info, 0, 0.0, 25, 1);
    info.m_videoStreams[0]->m_decodable = 0;
    EXPECT_EQ(info.IsVideoDecodable(0), 0);
    info.m_videoStreams[0]->m_decodable = 1;
    EXPECT_EQ(info.IsVideoDecodable(0), 1);
}

} // namespace
