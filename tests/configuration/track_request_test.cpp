/*
 * Feeds pairs of option words to the two parsers of CTrackRequest and compares the modes they set
 * and the words the request gives back. Both parsers fill the same request, so each has to leave
 * the other's part alone. A refused word leaves its own part at the default, which reads back as
 * "" for the audio track and "keep" for the subtitles.
 */
#include "configuration/track_request.h"

#include <gtest/gtest.h>

namespace {

// The words of --audio-track and --subtitles, and the words that give each request again.
TEST(TrackRequest, ReadsTheWordsAndWritesThemBack) {
    // Language codes come back in lower case: "DE" gives "de". Two or three letters pass as a
    // language, "german" does not, and the option words themselves are case-sensitive, so "Keep"
    // is refused.
    const struct {
        const char* audio;
        const char* subtitles;
        bool bGood;
        AudioTrackMode audioMode;
        SubtitleMode subtitleMode;
        const char* audioText;
        const char* subtitlesText;
    } cases[] = {
        {"all", "keep", true, AUDIO_TRACKS_ALL, SUBTITLES_KEEP, "all", "keep"},
        {"0", "none", true, AUDIO_TRACK_NUMBER, SUBTITLES_NONE, "0", "none"},
        {"12", "burn", true, AUDIO_TRACK_NUMBER, SUBTITLES_BURN, "12", "burn"},
        {"DE", "burn:1", true, AUDIO_TRACK_LANGUAGE, SUBTITLES_BURN, "de", "burn:1"},
        {"ger", "burn:ENG", true, AUDIO_TRACK_LANGUAGE, SUBTITLES_BURN, "ger", "burn:eng"},
        {"-1", "keep", false, AUDIO_TRACKS_DEFAULT, SUBTITLES_KEEP, "", "keep"},
        {"german", "keep", false, AUDIO_TRACKS_DEFAULT, SUBTITLES_KEEP, "", "keep"},
        {"", "keep", false, AUDIO_TRACKS_DEFAULT, SUBTITLES_KEEP, "", "keep"},
        {"1x", "keep", false, AUDIO_TRACKS_DEFAULT, SUBTITLES_KEEP, "", "keep"},
        {"all", "burn:", false, AUDIO_TRACKS_ALL, SUBTITLES_KEEP, "all", "keep"},
        {"all", "burn:-2", false, AUDIO_TRACKS_ALL, SUBTITLES_KEEP, "all", "keep"},
        {"all", "Keep", false, AUDIO_TRACKS_ALL, SUBTITLES_KEEP, "all", "keep"},
    };
    for (const auto& c : cases) {
        CTrackRequest request;
        // Both results are stored before they are combined: with the calls inside the &&, a
        // refused audio word would skip the subtitles parser.
        const bool bAudio = CTrackRequest::ParseAudioTrack(c.audio, request);
        const bool bSubtitles = CTrackRequest::ParseSubtitles(c.subtitles, request);
        EXPECT_EQ(bAudio && bSubtitles, c.bGood) << c.audio << " " << c.subtitles;
        EXPECT_EQ(request.m_audio, c.audioMode) << c.audio;
        EXPECT_EQ(request.m_subtitles, c.subtitleMode) << c.subtitles;
        EXPECT_EQ(request.AudioTrackText(), c.audioText) << c.audio;
        EXPECT_EQ(request.SubtitlesText(), c.subtitlesText) << c.subtitles;
    }
}

} // namespace
