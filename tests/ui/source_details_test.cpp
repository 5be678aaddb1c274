// The details line from a media record: what a file does not state is left out, channel layouts
// and sizes read as people say them, numbers in the locale given.
#include "app_folder.h"
#include "media/media_info.h"
#include "platform/language_pack.h"
#include "ui/source_details.h"

#include <QLocale>
#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

struct Sound {
    const char* codec;
    int nChannels;
    int nRate;
};

// Builds a record with at most one video and one audio stream. A null videoCodec or pSound leaves
// that stream out and its count as the record was created.
CMediaInfo MakeMedia(double dSeconds, const char* videoCodec, const Sound* pSound) {
    CMediaInfo media;
    media.m_duration = dSeconds;
    if (videoCodec != nullptr) {
        auto video = std::make_unique<CVideoStreamInfo>();
        video->m_codec = videoCodec;
        // 24000 / 1001 is about 23.976, which the expected lines round to 23.98, or 23,98 in
        // German.
        video->m_frameRateNum = 24000;
        video->m_frameRateDen = 1001;
        media.m_videoStreams[0] = std::move(video);
        media.m_videoCount = 1;
        media.m_width = 1920;
        media.m_height = 1080;
    }
    if (pSound != nullptr) {
        auto audio = std::make_unique<CAudioStreamInfo>();
        audio->m_codec = pSound->codec;
        audio->m_channels = pSound->nChannels;
        audio->m_sampleRate = pSound->nRate;
        // The record takes ownership of the stream, and the count has to be set beside it by hand.
        media.m_audioStreams[0] = std::move(audio);
        media.m_audioCount = 1;
    }
    return media;
}

TEST(SourceDetailsTest, EachPartReadsAsPeopleSayIt) {
    CAppFolder app; // no language pack: the built-in English texts
    const Sound surround{"eac3", 6, 48000};
    const Sound eight{"truehd", 8, 96000};
    // Three channels are expected as a plain count, not as a layout such as 5.1, and 22050 Hz
    // keeps its decimals as 22,05 kHz.
    const Sound three{"pcm_s24le", 3, 22050};
    // A rate of 0 counts as not stated, so the sound part ends at "Opus stereo".
    const Sound unknownRate{"opus", 2, 0};
    // Seconds are rounded before they are split: 7325.4 becomes 7325, or 2:02:05, and 59.6 carries
    // over to 0:01:00. A duration of 0 drops the time, yet 0 bytes still reads "0.0 kB". 999'999
    // bytes moves up to "1.0 MB" instead of reading "1000.0 kB". Missing sound is named, while a
    // missing picture is passed over.
    const struct {
        double dSeconds;
        const char* videoCodec;
        const Sound* pSound;
        uintmax_t nBytes;
        const char* locale;
        std::string details;
    } cases[] = {
        {7325.4, "hevc", &surround, 4'321'000'000, "en_US",
         "2:02:05 · 1920×1080 · 23.98 fps · H.265 · E-AC-3 5.1 48 kHz · 4.3 GB"},
        {7325.4, "hevc", &surround, 4'321'000'000, "de_DE",
         "2:02:05 · 1920×1080 · 23,98 fps · H.265 · E-AC-3 5.1 48 kHz · 4,3 GB"},
        {59.6, "ffv1", &eight, 999'999, "en_US",
         "0:01:00 · 1920×1080 · 23.98 fps · FFV1 · TrueHD 7.1 96 kHz · 1.0 MB"},
        {0.0, nullptr, &three, 1'500'000, "de_DE", "PCM 3 channels 22,05 kHz · 1,5 MB"},
        {3.0, nullptr, &unknownRate, 0, "en_US", "0:00:03 · Opus stereo · 0.0 kB"},
        {3.0, "vp9", nullptr, 12'345, "en_US",
         "0:00:03 · 1920×1080 · 23.98 fps · VP9 · no sound · 12.3 kB"},
    };
    for (const auto& c : cases) {
        const std::string details =
            CSourceDetails::Describe(MakeMedia(c.dSeconds, c.videoCodec, c.pSound), c.nBytes,
                                     *CLanguagePack::GetInstance(), QLocale(c.locale));
        EXPECT_EQ(details, c.details) << c.locale;
    }
    // The pack is a shared instance, so it is released only after the last row has used it, and
    // while app still exists.
    CLanguagePack::Release();
}

} // namespace
