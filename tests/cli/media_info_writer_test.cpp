#include "cli/media_info_writer.h"

#include "support/test_support.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <locale>
#include <optional>
#include <stdexcept>

namespace {

// A German C++ locale for the streams too, put back afterwards: it groups whole numbers
// ("44.100"), as the C locale's decimal comma breaks the fractions.
class ScopedGlobalCommaLocale {
public:
    ScopedGlobalCommaLocale() {
        try {
            m_previous = std::locale::global(std::locale("de_DE.UTF-8"));
        } catch (const std::runtime_error&) {
        }
    }
    ~ScopedGlobalCommaLocale() {
        if (m_previous) {
            std::locale::global(*m_previous);
        }
    }
    ScopedGlobalCommaLocale(const ScopedGlobalCommaLocale&) = delete;
    ScopedGlobalCommaLocale& operator=(const ScopedGlobalCommaLocale&) = delete;

    bool IsSet() const { return m_previous.has_value(); }

private:
    std::optional<std::locale> m_previous;
};

CMediaInfo Source(double dDuration, double dVideoBitrate, int nRateNum, int nRateDen) {
    CMediaInfo info;
    info.m_sourcePath = "/videos/clip.mkv";
    info.m_duration = dDuration;
    info.m_bitrate = 1234567;
    info.m_width = 1920;
    info.m_height = 1080;
    info.m_pixelAspectNum = 1;
    info.m_pixelAspectDen = 1;
    auto video = std::make_unique<CVideoStreamInfo>();
    video->m_decodable = 1;
    video->m_bitrate = dVideoBitrate;
    video->m_frameRateNum = nRateNum;
    video->m_frameRateDen = nRateDen;
    info.m_videoStreams[0] = std::move(video);
    auto audio = std::make_unique<CAudioStreamInfo>();
    audio->m_ordinal = 1;
    audio->m_decodable = 1;
    audio->m_bitrate = 128000.0;
    audio->m_sampleRate = 44100;
    audio->m_channels = 2;
    info.m_audioStreams[1] = std::move(audio);
    info.m_videoCount = 1;
    info.m_audioCount = 1;
    return info;
}

// Scripts read the probe's JSON and text with a decimal point whatever the user's locale.
TEST(MediaInfoWriter, NumbersKeepTheirPointAndNoGroupingUnderAGermanLocale) {
    const testsupport::ScopedCommaLocale commaLocale;
    if (!commaLocale.IsSet()) {
        GTEST_SKIP() << "localedef could not build de_DE.UTF-8";
    }
    const ScopedGlobalCommaLocale streamLocale;
    const struct {
        double duration;
        double videoBitrate;
        int rateNum;
        int rateDen;
        const char* lines; // a piece of the text form
    } cases[] = {
        {2.0, 834567.5, 25, 1, "duration: 2.000000\n"},
        {5025.48, 4000000.0, 30000, 1001,
         "video 0: decodable 1, bitrate 4000000, frame rate 30000/1001 (29.970)\n"},
        {0.04, 0.25, 24000, 1001, "duration: 0.040000\n"},
    };
    for (const auto& c : cases) {
        const CMediaInfo info = Source(c.duration, c.videoBitrate, c.rateNum, c.rateDen);
        const std::string text = CMediaInfoWriter::ToText(info);
        EXPECT_NE(text.find(c.lines), std::string::npos) << text;
        EXPECT_NE(text.find("bitrate: 1234567\nframe size: 1920*1080\n"), std::string::npos)
            << text;
        // The JSON reads back with the same numbers.
        const auto json = nlohmann::json::parse(CMediaInfoWriter::ToJson(info));
        EXPECT_EQ(json["source"], "/videos/clip.mkv");
        EXPECT_DOUBLE_EQ(json["duration"].get<double>(), c.duration);
        EXPECT_EQ(json["bitrate"], 1234567);
        EXPECT_EQ(json["width"], 1920);
        EXPECT_EQ(json["audioCount"], 1);
        EXPECT_DOUBLE_EQ(json["videoStreams"][0]["bitrate"].get<double>(), c.videoBitrate);
        EXPECT_EQ(json["videoStreams"][0]["frameRateNum"], c.rateNum);
        EXPECT_EQ(json["audioStreams"][0]["sampleRate"], 44100);
    }
    if (!streamLocale.IsSet()) {
        GTEST_SKIP() << "no de_DE.UTF-8 C++ locale; only LC_NUMERIC was German";
    }
}

} // namespace
