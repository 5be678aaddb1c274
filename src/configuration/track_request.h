// Which audio tracks and subtitles the user asked an output to keep: the words of
// --audio-track and --subtitles, and the window's two lists. The CLI and the window fill it, the
// run carries it in the profile parameters, and the engine's track choice reads it.
#pragma once

#include <string>

enum AudioTrackMode {
    AUDIO_TRACKS_DEFAULT = 0, // every track where the container holds several, else the default
    AUDIO_TRACKS_ALL,         // every track, also in a container that plays only the first
    AUDIO_TRACK_NUMBER,       // one track: m_nAudioTrack
    AUDIO_TRACK_LANGUAGE,     // the first track in m_audioLanguage
};

enum SubtitleMode {
    SUBTITLES_KEEP = 0, // as streams where the container takes them
    SUBTITLES_NONE,
    SUBTITLES_BURN, // one track drawn into the picture: m_nBurnTrack or m_burnLanguage
};

struct CTrackRequest {
    AudioTrackMode m_audio = AUDIO_TRACKS_DEFAULT;
    int m_nAudioTrack = 0;       // the probe's audio track number, from 0
    std::string m_audioLanguage; // "deu", "de": as typed, in small letters
    SubtitleMode m_subtitles = SUBTITLES_KEEP;
    int m_nBurnTrack = -1;      // the probe's subtitle track number; -1: the default track
    std::string m_burnLanguage; // set instead of m_nBurnTrack to burn a language's track

    // "N", "LANG" (two or three letters) or "all"; false for anything else, request untouched.
    static bool ParseAudioTrack(const std::string& text, CTrackRequest& request);
    // "keep", "none", "burn", "burn:N" or "burn:LANG"; false for anything else.
    static bool ParseSubtitles(const std::string& text, CTrackRequest& request);
    // The words that give this request again: "" for the default, else "1", "deu", "all";
    // "keep", "none", "burn", "burn:0", "burn:eng".
    std::string AudioTrackText() const;
    std::string SubtitlesText() const;

    bool operator==(const CTrackRequest&) const = default;
};
