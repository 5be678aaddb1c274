/*
 * Checks which tracks of a source are converted and with which ffmpeg options, without opening a
 * media file. A test case goes through Film, which builds the probe's result in memory, and
 * Profile, which feeds the command-line texts to the CTrackRequest parsers. CTrackChoice::Choose
 * then combines both with the user's language, and Joined flattens the resulting options so that
 * one string comparison covers their content and order. A second test checks the language
 * comparison by itself.
 */
#include "engine/track_choice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A film as the probe lists it: the picture (stream 0), English and German sound (streams 1, 2)
// and subtitles: English SubRip (3), German PGS (4), an English ASS track (5).
CMediaInfo Film(bool bGermanDefault = true) {
    // Two numberings meet here. The map keys count within one kind of track, while m_streamIndex
    // counts over the whole source. The German sound is therefore audio track 1 but stream 2, and
    // the expected options name it as 0:2.
    CMediaInfo media;
    media.m_videoCount = 1;
    media.m_videoStreams[0] = std::make_unique<CVideoStreamInfo>();
    const char* audioLanguages[] = {"eng", "ger"};
    for (int n = 0; n < 2; ++n) {
        auto audio = std::make_unique<CAudioStreamInfo>();
        audio->m_streamIndex = 1 + n;
        audio->m_language = audioLanguages[n];
        audio->m_decodable = 1;
        // With bGermanDefault false neither sound track carries the mark, so the choice has to
        // fall back on the user's language or on source order.
        audio->m_default = bGermanDefault && n == 1;
        media.m_audioStreams[n] = std::move(audio);
    }
    media.m_audioCount = 2;
    const struct {
        const char* codec;
        const char* language;
        SubtitleKind kind;
    } subtitles[] = {{"subrip", "eng", SUBTITLE_KIND_TEXT},
                     {"hdmv_pgs_subtitle", "deu", SUBTITLE_KIND_PICTURE},
                     {"ass", "eng", SUBTITLE_KIND_TEXT}};
    // The sound is tagged "ger" and the PGS track "deu", two codes for the same language, so the
    // cases that ask for German have to match both spellings.
    for (int n = 0; n < 3; ++n) {
        auto subtitle = std::make_unique<CSubtitleStreamInfo>();
        subtitle->m_streamIndex = 3 + n;
        subtitle->m_codec = subtitles[n].codec;
        subtitle->m_language = subtitles[n].language;
        subtitle->m_kind = subtitles[n].kind;
        media.m_subtitleStreams[n] = std::move(subtitle);
    }
    return media;
}

// Builds the request as the command line would. An empty text skips its parser and leaves m_tracks
// as constructed, which is how a case asks for the default choice.
CProfileParams Profile(ProfileType type, const std::string& format, const std::string& audio,
                       const std::string& subtitles) {
    CProfileParams params;
    params.m_typeCode = type;
    params.m_format = format;
    params.m_disableVideo = type == PROFILE_TYPE_AUDIO ? 1 : 0;
    if (!audio.empty()) {
        // EXPECT and not ASSERT, because the fatal form returns without a value and cannot be used
        // in a function that returns one. A text that fails to parse is reported, and the case
        // still runs on.
        EXPECT_TRUE(CTrackRequest::ParseAudioTrack(audio, params.m_tracks)) << audio;
    }
    if (!subtitles.empty()) {
        EXPECT_TRUE(CTrackRequest::ParseSubtitles(subtitles, params.m_tracks)) << subtitles;
    }
    return params;
}

// Puts one space between the words and none at the ends. An empty list gives "", the text expected
// of the cases that end in an error.
std::string Joined(const std::vector<std::string>& words) {
    std::string text;
    for (const auto& word : words) {
        text += (text.empty() ? "" : " ") + word;
    }
    return text;
}

// The number after "-map 0:" is the source's stream, the one after "a:" the position in the
// output. German is mapped first and so becomes a:0 with the default mark, while English becomes
// a:1 and has its mark cleared with 0.
const std::string GERMAN_FIRST = "-map 0:2 -disposition:a:0 default -metadata:s:a:0 language=ger "
                                 "-map 0:1 -disposition:a:1 0 -metadata:s:a:1 language=eng";
const std::string GERMAN = "-map 0:2 -disposition:a:0 default -metadata:s:a:0 language=ger";
const std::string ENGLISH = "-map 0:1 -disposition:a:0 default -metadata:s:a:0 language=eng";

// The options are a std::string because the table builds them with + from the shared constants;
// the other texts are plain literals.
struct ChoiceCase {
    const char* name;
    ProfileType type;
    const char* format;
    const char* audio;     // --audio-track, "" for the default
    const char* subtitles; // --subtitles, "" for the default
    bool bGermanDefault;
    const char* userLanguage;
    int nResult;
    std::string options;
};

class TrackChoiceTest : public testing::TestWithParam<ChoiceCase> {};

TEST_P(TrackChoiceTest, ChoosesTheTracksAndTheirOptions) {
    const ChoiceCase& c = GetParam();
    const CTrackPlan plan = CTrackChoice::Choose(
        Film(c.bGermanDefault), Profile(c.type, c.format, c.audio, c.subtitles), c.userLanguage);
    // The result code and the options are both compared, so a refused request must also leave the
    // option list empty.
    EXPECT_EQ(plan.m_nResult, c.nResult);
    EXPECT_EQ(Joined(plan.m_options), c.options);
}

// The default mark wins over the user's language: AVI takes German for an "en" user, and the
// language counts once the mark is gone. Output positions close up when a track is dropped, so in
// MP4 the ASS track, stream 5, becomes s:1 after the PGS track is left out. Numbers in a request
// count within the kind of track: "0" is stream 1, "2" is refused although a stream 2 exists, and
// "burn:2" is the ASS track. The "?" in "0:t?" lets ffmpeg go on when the source has no
// attachments. Case names become test names, so they must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Table, TrackChoiceTest,
    testing::Values(
        ChoiceCase{"MkvKeepsEverything", PROFILE_TYPE_VIDEO, "matroska", "", "", true, "en",
                   CTrackChoice::TRACKS_OK,
                   GERMAN_FIRST +
                       " -map 0:3 -c:s:0 copy -metadata:s:s:0 language=eng -map 0:4 -c:s:1 copy "
                       "-metadata:s:s:1 language=deu -map 0:5 -c:s:2 copy -metadata:s:s:2 "
                       "language=eng -map 0:t?"},
        ChoiceCase{"Mp4TurnsTextIntoMovTextAndDropsPictures", PROFILE_TYPE_VIDEO, "mp4", "", "",
                   true, "en", CTrackChoice::TRACKS_OK,
                   GERMAN_FIRST + " -map 0:3 -c:s:0 mov_text -metadata:s:s:0 language=eng -map "
                                  "0:5 -c:s:1 mov_text -metadata:s:s:1 language=eng"},
        ChoiceCase{"WebmTakesWebVtt", PROFILE_TYPE_VIDEO, "webm", "", "none", true, "en",
                   CTrackChoice::TRACKS_OK, GERMAN_FIRST},
        ChoiceCase{"OgvKeepsEveryLanguageAndNoSubtitles", PROFILE_TYPE_VIDEO, "ogg", "", "", true,
                   "en", CTrackChoice::TRACKS_OK, GERMAN_FIRST},
        ChoiceCase{"AviKeepsTheMarkedDefault", PROFILE_TYPE_VIDEO, "avi", "", "", true, "en",
                   CTrackChoice::TRACKS_OK, GERMAN},
        ChoiceCase{"WithoutAMarkTheUsersLanguage", PROFILE_TYPE_VIDEO, "dvd", "", "", false, "de",
                   CTrackChoice::TRACKS_OK, GERMAN},
        ChoiceCase{"WithoutAMarkOrTheUsersLanguageTheFirst", PROFILE_TYPE_VIDEO, "flv", "", "",
                   false, "fr", CTrackChoice::TRACKS_OK, ENGLISH},
        ChoiceCase{"WithoutAMarkAllInSourceOrder", PROFILE_TYPE_VIDEO, "mov", "", "none", false,
                   "fr", CTrackChoice::TRACKS_OK,
                   ENGLISH + " -map 0:2 -disposition:a:1 0 -metadata:s:a:1 language=ger"},
        ChoiceCase{"SoundOutputsKeepOneTrackAndNoSubtitles", PROFILE_TYPE_AUDIO, "mp4", "", "",
                   true, "en", CTrackChoice::TRACKS_OK, GERMAN},
        ChoiceCase{"AllIntoAvi", PROFILE_TYPE_VIDEO, "avi", "all", "", true, "en",
                   CTrackChoice::TRACKS_OK, GERMAN_FIRST},
        ChoiceCase{"ByNumber", PROFILE_TYPE_VIDEO, "webm", "0", "none", true, "en",
                   CTrackChoice::TRACKS_OK, ENGLISH},
        ChoiceCase{"ByTwoLetterLanguage", PROFILE_TYPE_VIDEO, "avi", "en", "", true, "de",
                   CTrackChoice::TRACKS_OK, ENGLISH},
        ChoiceCase{"ByTerminologyCodeForABibliographicTag", PROFILE_TYPE_AUDIO, "mp3", "deu", "",
                   false, "en", CTrackChoice::TRACKS_OK, GERMAN},
        ChoiceCase{"AnUnknownNumber", PROFILE_TYPE_VIDEO, "mp4", "2", "", true, "en",
                   CTrackChoice::TRACKS_NO_AUDIO_TRACK, ""},
        ChoiceCase{"AnUnknownLanguage", PROFILE_TYPE_VIDEO, "mp4", "fra", "", true, "en",
                   CTrackChoice::TRACKS_NO_AUDIO_TRACK, ""},
        ChoiceCase{"BurnTheDefaultTextTrack", PROFILE_TYPE_VIDEO, "avi", "", "burn", true, "en",
                   CTrackChoice::TRACKS_OK, GERMAN + " -burn_subtitles text:0"},
        ChoiceCase{"BurnAPictureTrackByLanguage", PROFILE_TYPE_VIDEO, "mp4", "", "burn:de", true,
                   "en", CTrackChoice::TRACKS_OK, GERMAN_FIRST + " -burn_subtitles picture:1"},
        ChoiceCase{"BurnByNumber", PROFILE_TYPE_VIDEO, "matroska", "1", "burn:2", true, "en",
                   CTrackChoice::TRACKS_OK, GERMAN + " -burn_subtitles text:2"},
        ChoiceCase{"BurnAnUnknownTrack", PROFILE_TYPE_VIDEO, "mp4", "", "burn:3", true, "en",
                   CTrackChoice::TRACKS_NO_SUBTITLE_TRACK, ""},
        ChoiceCase{"BurnAnUnknownLanguage", PROFILE_TYPE_VIDEO, "mp4", "", "burn:fra", true, "en",
                   CTrackChoice::TRACKS_NO_SUBTITLE_TRACK, ""},
        ChoiceCase{"NothingToBurnIntoSound", PROFILE_TYPE_AUDIO, "mp3", "", "burn", true, "en",
                   CTrackChoice::TRACKS_OK, GERMAN}),
    [](const testing::TestParamInfo<ChoiceCase>& info) { return std::string(info.param.name); });

// Two-letter codes, both three-letter forms and upper case have to compare equal. A code outside
// the known ones, such as "xyz", still matches itself, but "xy" does not match as its beginning. A
// track without a language matches no wanted language here.
TEST(TrackChoice, LanguagesMatchInEveryCodeTheyAreWrittenIn) {
    const struct {
        const char* track;
        const char* wanted;
        bool bSame;
    } cases[] = {
        {"deu", "de", true},  {"ger", "deu", true}, {"GER", "de", true}, {"fre", "fr", true},
        {"eng", "en", true},  {"eng", "de", false}, {"", "en", false},   {"und", "und", true},
        {"xyz", "xyz", true}, {"xyz", "xy", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CTrackChoice::IsLanguage(c.track, c.wanted), c.bSame)
            << c.track << " " << c.wanted;
    }
}

} // namespace
