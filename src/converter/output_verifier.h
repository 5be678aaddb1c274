// Checks ffmpeg's finished output before convert publishes it: it opens with libavformat, holds
// data of each kind of stream the run promised and plays about as long as it should. Also tells a
// source that ended early (the output is whole, the source was not) from an output that lost
// its end. Used by convert's main.
#pragma once

#include <string>
#include <vector>

class COptionTranslator;

// What libavformat finds in a file.
struct CMediaSummary {
    bool m_bVideo = false;
    bool m_bAudio = false;
    double m_dDuration = 0.0;             // seconds; 0 when the file states none
    double m_dStart = 0.0;                // seconds its streams start at; 0 when it states none
    int m_nAudioTracks = 0;               // of an output: those that hold a packet
    int m_nSubtitleTracks = 0;            // a subtitle track may rightly be empty: every one counts
    std::vector<char> m_streamKinds = {}; // 'v', 'a', 's' or '-' for each stream, by its index
};

// What a run's output must hold.
struct CExpectedOutput {
    bool m_bVideo = false;
    bool m_bAudio = false;
    int m_nAudioTracks = 0; // the tracks each -map 0:N names; 0: ffmpeg's own choice
    int m_nSubtitleTracks = 0;
    bool m_bSinglePicture = false; // one frame: no playing time to compare
    double m_dDuration = 0.0;      // seconds; 0 when it cannot be foreseen
};

class COutputVerifier {
public:
    static constexpr int VERIFY_OK = 0;
    static constexpr int VERIFY_SOURCE_ENDED_EARLY = 1; // whole output of a source cut short
    static constexpr int VERIFY_FAILED = -1;
    static constexpr int VERIFY_TRACK_MISSING = -2; // fewer tracks of a kind than were mapped

    // Players and containers disagree by an audio packet or a frame at either end, and an
    // encoder's delay or a frame rate change moves the end by a frame more. Anything shorter
    // than the larger of these is a real loss: a cut source or a file that lost its end.
    static constexpr double TOLERANCE_SECONDS = 1.0;
    static constexpr double TOLERANCE_FRACTION = 0.02;

    // Opens path (a plain file name) with libavformat; bSource limits it to the demuxers and
    // protocols the product reads sources with, else a stream counts only when it holds a packet.
    // False when it cannot be opened at all.
    static bool ReadSummary(const std::string& path, bool bSource, CMediaSummary& summary);
    // The muxer ffmpeg will use for translator's output: -f, else the one its name suggests;
    // empty when there is none.
    static std::string OutputFormatName(const COptionTranslator& translator);
    // The streams and playing time that translator's arguments promise for this source.
    static CExpectedOutput Expect(const COptionTranslator& translator, const CMediaSummary& source);

    // dReachedTime: the media time ffmpeg said it reached, negative when it said none.
    int Verify(const std::string& path, const CExpectedOutput& expected, double dReachedTime);
    const std::string& GetError() const { return m_strError; }
    // For VERIFY_SOURCE_ENDED_EARLY: where the source ended and how long it should have been.
    double GetReachedTime() const { return m_dReachedTime; }
    double GetExpectedTime() const { return m_dExpectedTime; }
    // For VERIFY_TRACK_MISSING: the kind ("audio", "subtitle"), how many were asked and found.
    const std::string& GetMissingKind() const { return m_strMissingKind; }
    int GetTracksAsked() const { return m_nTracksAsked; }
    int GetTracksFound() const { return m_nTracksFound; }

    static double Tolerance(double dSeconds);

private:
    int Fail(const std::string& message);
    int Missing(const char* kind, int nAsked, int nFound);

    std::string m_strError;
    double m_dReachedTime = 0.0;
    double m_dExpectedTime = 0.0;
    std::string m_strMissingKind;
    int m_nTracksAsked = 0;
    int m_nTracksFound = 0;
};
