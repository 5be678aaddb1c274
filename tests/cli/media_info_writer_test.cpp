/*
 * Checks the two forms in which CMediaInfoWriter gives out a CMediaInfo, lines of text and JSON.
 * Source() fills a small description by hand, TurnedFilm() builds a richer one on top of it, and
 * the last test has CMediaProbe read a real MP3 instead. The text is searched for exact pieces,
 * while the JSON is parsed again and compared by key, so its layout is free to change. The first
 * test switches locales for the whole process, which is why scoped objects hold them and put them
 * back.
 */
#include "cli/media_info_writer.h"

#include "media/media_probe.h"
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
    // std::locale::global returns the locale it replaces, and that is kept for the destructor. If
    // the system has no de_DE.UTF-8, the std::locale constructor throws before anything is
    // replaced, so m_previous stays empty and the test can go on without it.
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
    // A copy would put the old locale back a second time, possibly while the first object is still
    // meant to hold the German one.
    ScopedGlobalCommaLocale(const ScopedGlobalCommaLocale&) = delete;
    ScopedGlobalCommaLocale& operator=(const ScopedGlobalCommaLocale&) = delete;

    bool IsSet() const { return m_previous.has_value(); }

private:
    // Empty means that the global locale was never changed, so there is nothing to put back.
    std::optional<std::locale> m_previous;
};

// One video and one audio stream, with the values that the locale test varies as parameters. The
// counts are set by hand beside the streams, so a change to one needs the other.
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
    // The only sound sits under 1, not 0. The JSON is still expected to list it as element 0 of
    // its array, so a gap in the numbering must not show there.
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
    // Made after commaLocale and so destroyed before it: the changes are undone in reverse order.
    // The order matters because setting a named global C++ locale sets the C locale as well.
    const ScopedGlobalCommaLocale streamLocale;
    // The values are picked to go wrong if a locale leaks in: 5025.48 has both a thousands group
    // and a fraction, and 30000/1001 is 29.97003, shown as 29.970 and not 29,970.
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
        // Whole numbers are at risk from grouping alone: German streams would write 1.234.567 and
        // 1.920 here.
        EXPECT_NE(text.find("bitrate: 1234567\nframe size: 1920*1080\n"), std::string::npos)
            << text;
        // The JSON reads back with the same numbers.
        const auto json = nlohmann::json::parse(CMediaInfoWriter::ToJson(info));
        EXPECT_EQ(json["source"], "/videos/clip.mkv");
        // The comparison allows only a few units in the last place, so the JSON needs enough
        // digits to give the double back, not just a point in the right place.
        EXPECT_DOUBLE_EQ(json["duration"].get<double>(), c.duration);
        EXPECT_EQ(json["bitrate"], 1234567);
        EXPECT_EQ(json["width"], 1920);
        EXPECT_EQ(json["audioCount"], 1);
        EXPECT_DOUBLE_EQ(json["videoStreams"][0]["bitrate"].get<double>(), c.videoBitrate);
        EXPECT_EQ(json["videoStreams"][0]["frameRateNum"], c.rateNum);
        EXPECT_EQ(json["audioStreams"][0]["sampleRate"], 44100);
    }
    // This skip comes after the loop on purpose: the checks have already run with the C locale's
    // comma, and a failure among them still counts. The skip only reports that the stream half was
    // not tested.
    if (!streamLocale.IsSet()) {
        GTEST_SKIP() << "no de_DE.UTF-8 C++ locale; only LC_NUMERIC was German";
    }
}

// A phone clip recorded upright, with two languages, a subtitle track of each kind and a cover.
CMediaInfo TurnedFilm() {
    CMediaInfo info = Source(10.0, 2000000.0, 30, 1);
    // A quarter turn swaps the sides: 1280x720 as stored is shown as 720x1280. The two sizes must
    // differ for the tests to tell them apart.
    info.m_storedWidth = 1280;
    info.m_storedHeight = 720;
    info.m_width = 720;
    info.m_height = 1280;
    info.m_rotation = 90;
    info.m_videoStreams[0]->m_codec = "h264";
    info.m_audioStreams.clear();
    // Stream indexes run through the whole file, with 1 and 2 for sound, 3 and 4 for subtitles and
    // 5 for the cover, while ordinals start at 0 for each kind. No track has the same value for
    // both, so a mix-up shows. The title "Deutsch, 5.1" holds the comma that also separates the
    // fields of a text line.
    const struct {
        int streamIndex;
        int channels;
        const char* language;
        const char* title;
        bool isDefault;
    } audio[] = {{1, 2, "eng", "English", false}, {2, 6, "deu", "Deutsch, 5.1", true}};
    for (int i = 0; i < 2; ++i) {
        auto track = std::make_unique<CAudioStreamInfo>();
        track->m_ordinal = i;
        track->m_streamIndex = audio[i].streamIndex;
        track->m_decodable = 1;
        track->m_codec = "aac";
        track->m_bitrate = 128000.0;
        track->m_sampleRate = 48000;
        track->m_channels = audio[i].channels;
        track->m_language = audio[i].language;
        track->m_title = audio[i].title;
        track->m_default = audio[i].isDefault;
        info.m_audioStreams[i] = std::move(track);
    }
    info.m_audioCount = 2;
    const struct {
        int streamIndex;
        const char* codec;
        SubtitleKind kind;
        const char* language;
    } subtitles[] = {{3, "subrip", SUBTITLE_KIND_TEXT, "eng"},
                     {4, "hdmv_pgs_subtitle", SUBTITLE_KIND_PICTURE, ""}};
    // No subtitle count is set here, unlike m_audioCount above, yet both tests expect 2, so that
    // number has to come from these entries.
    for (int i = 0; i < 2; ++i) {
        auto track = std::make_unique<CSubtitleStreamInfo>();
        track->m_ordinal = i;
        track->m_streamIndex = subtitles[i].streamIndex;
        track->m_decodable = 1;
        track->m_codec = subtitles[i].codec;
        track->m_kind = subtitles[i].kind;
        track->m_language = subtitles[i].language;
        info.m_subtitleStreams[i] = std::move(track);
    }
    // The cover is kept apart from the video streams, so the video count stays 1 although this is
    // a picture stream too.
    auto cover = std::make_unique<CCoverArtInfo>();
    cover->m_streamIndex = 5;
    cover->m_decodable = 1;
    cover->m_codec = "mjpeg";
    cover->m_width = 500;
    cover->m_height = 500;
    info.m_covers[0] = std::move(cover);
    return info;
}

TEST(MediaInfoWriter, TextShowsTheTurnEachTrackAndTheCover) {
    const std::string text = CMediaInfoWriter::ToText(TurnedFilm());
    for (const char* line : {
             "frame size: 720*1280\n",
             "stored frame size: 1280*720\n",
             "rotation: 90\n",
             "audio streams: 2\n",
             "subtitle streams: 2\n",
             "audio 0: decodable 1, bitrate 128000, sample rate 48000, channels 2, codec aac, "
             "language \"eng\", title \"English\", default no, stream 1\n",
             "audio 1: decodable 1, bitrate 128000, sample rate 48000, channels 6, codec aac, "
             "language \"deu\", title \"Deutsch, 5.1\", default yes, stream 2\n",
             "subtitle 0: text, codec subrip, language \"eng\", title \"\", default no, stream 3\n",
             "subtitle 1: picture, codec hdmv_pgs_subtitle, language \"\", title \"\", default no, "
             "stream 4\n",
             "cover art: mjpeg 500x500, stream 5\n",
         }) {
        // Pieces are looked for one by one, so their order is not checked. The newline at the end
        // of each keeps a longer line from passing. "frame size: " also occurs inside "stored
        // frame size: ", and only the differing numbers keep the two apart.
        EXPECT_NE(text.find(line), std::string::npos) << line << "in\n" << text;
    }
}

TEST(MediaInfoWriter, JsonAddsTheTurnTracksAndCoverBesideTheKeysItHad) {
    const auto json = nlohmann::json::parse(CMediaInfoWriter::ToJson(TurnedFilm()));
    EXPECT_EQ(json["width"], 720);
    EXPECT_EQ(json["height"], 1280);
    EXPECT_EQ(json["storedWidth"], 1280);
    EXPECT_EQ(json["storedHeight"], 720);
    EXPECT_EQ(json["rotation"], 90);
    EXPECT_EQ(json["videoCount"], 1);
    EXPECT_EQ(json["audioCount"], 2);
    EXPECT_EQ(json["subtitleCount"], 2);
    EXPECT_EQ(json["videoStreams"][0]["codec"], "h264");
    EXPECT_EQ(json["videoStreams"][0]["frameRateNum"], 30);

    const auto& audio = json["audioStreams"];
    // A constant JSON array must not be indexed past its end, so the size is asserted before the
    // elements are read.
    ASSERT_EQ(audio.size(), 2u);
    EXPECT_EQ(audio[1]["ordinal"], 1);
    EXPECT_EQ(audio[1]["streamIndex"], 2);
    EXPECT_EQ(audio[1]["codec"], "aac");
    EXPECT_EQ(audio[1]["channels"], 6);
    EXPECT_EQ(audio[1]["sampleRate"], 48000);
    EXPECT_EQ(audio[1]["language"], "deu");
    EXPECT_EQ(audio[1]["title"], "Deutsch, 5.1");
    // The flag is a JSON boolean, where the text form writes yes or no.
    EXPECT_EQ(audio[1]["default"], true);
    EXPECT_EQ(audio[0]["default"], false);

    const auto& subtitles = json["subtitleStreams"];
    ASSERT_EQ(subtitles.size(), 2u);
    EXPECT_EQ(subtitles[0]["kind"], "text");
    EXPECT_EQ(subtitles[0]["codec"], "subrip");
    EXPECT_EQ(subtitles[0]["language"], "eng");
    EXPECT_EQ(subtitles[1]["kind"], "picture");
    EXPECT_EQ(subtitles[1]["streamIndex"], 4);
    // A track without a language keeps the key with an empty string, so a script need not test
    // whether it is there.
    EXPECT_EQ(subtitles[1]["language"], "");

    ASSERT_EQ(json["covers"].size(), 1u);
    EXPECT_EQ(json["covers"][0]["codec"], "mjpeg");
    EXPECT_EQ(json["covers"][0]["width"], 500);
    EXPECT_EQ(json["covers"][0]["height"], 500);
    EXPECT_EQ(json["covers"][0]["streamIndex"], 5);
}

// An audio file shows no picture at all: both sizes empty, not "0*0".
TEST(MediaInfoWriter, SoundAloneHasNoFrameSize) {
    CMediaInfo info;
    info.m_sourcePath = "/music/song.mp3";
    const std::string text = CMediaInfoWriter::ToText(info);
    // The three lines are matched as one piece: the size lines stay in place with nothing after
    // the colon and space, and the rotation follows directly.
    EXPECT_NE(text.find("frame size: \nstored frame size: \nrotation: 0\n"), std::string::npos)
        << text;
}

// What a script reads of a real MP3 with its cover: a sound with a cover, and no video.
TEST(MediaInfoWriter, ProbedSongWithACoverIsSoundWithACover) {
    testsupport::TempDir dir;
    const std::string cover = dir.File("cover.jpg");
    ASSERT_TRUE(testsupport::MakeMediaFixture(
        {"-f", "lavfi", "-i", "testsrc=size=96x96:rate=1:duration=1", "-frames:v", "1"}, cover));
    const std::string path = dir.File("song.mp3");
    // The order of the -map options fixes the indexes checked below: the sound becomes stream 0
    // and the picture stream 1. Copying keeps the picture as JPEG, hence the codec mjpeg, and
    // attached_pic marks it as a cover and not a film.
    ASSERT_TRUE(testsupport::MakeMediaFixture(
        {"-f", "lavfi", "-i", "sine=frequency=440:duration=1", "-i", cover, "-map", "0:a", "-map",
         "1:v", "-c:a", "libmp3lame", "-c:v", "copy", "-disposition:v:0", "attached_pic"},
        path));
    CMediaInfo info;
    ASSERT_EQ(CMediaProbe().Probe(path, info), 0);

    const auto json = nlohmann::json::parse(CMediaInfoWriter::ToJson(info));
    EXPECT_EQ(json["videoCount"], 0);
    EXPECT_TRUE(json["videoStreams"].empty());
    // The cover's 96 pixels must not be taken for a frame size. The JSON gives 0 where the text
    // leaves the size empty.
    EXPECT_EQ(json["width"], 0);
    EXPECT_EQ(json["audioCount"], 1);
    EXPECT_EQ(json["audioStreams"][0]["codec"], "mp3");
    EXPECT_EQ(json["audioStreams"][0]["streamIndex"], 0);
    ASSERT_EQ(json["covers"].size(), 1u);
    EXPECT_EQ(json["covers"][0]["codec"], "mjpeg");
    EXPECT_EQ(json["covers"][0]["width"], 96);
    const std::string text = CMediaInfoWriter::ToText(info);
    EXPECT_NE(text.find("video streams: 0\n"), std::string::npos) << text;
    EXPECT_NE(text.find("cover art: mjpeg 96x96, stream 1\n"), std::string::npos) << text;
}

} // namespace
