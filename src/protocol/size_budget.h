// The arithmetic of a size limit ("fit in 25 MB"): reading the limit as people write it, the
// container's overhead, the safety margin, the lowest picture and sound quality a limit may
// force, and from these the bit rate a run encodes at or the smallest limit it can meet. Pure;
// the engine refuses impossible limits with it before a start, convert sets its bit rates by it.
#pragma once

#include <string>
#include <vector>

// What a run under a limit writes, as far as its size goes.
struct CSizeRequest {
    long long m_llLimit = 0;     // bytes the output may take at most
    double m_dSeconds = 0.0;     // the playing time written: the source's, or its part's
    std::string m_strMuxer;      // ffmpeg's muxer name ("mp4", "webm", "mp3")
    bool m_bVideo = false;       // a picture is written beside any sound
    std::string m_strVideoCodec; // its encoder ("libx264")
    int m_nWidth = 0;            // the picture as written
    int m_nHeight = 0;
    double m_dFrameRate = 0.0;
    int m_nAudioTracks = 0;
    long long m_llAudioBitRate = 0; // bits per second of all sound tracks together
    std::string m_strAudioCodec;    // the sound's encoder ("aac")
};

// One muxer's measured overhead: bytes the container adds around the streams' packets.
struct CMuxerOverhead {
    const char* m_szMuxer;
    long long m_llFixedBytes;          // headers, index and tags, whatever the length
    long long m_llVideoBytesPerSecond; // framing of a video stream's packets
    long long m_llAudioBytesPerSecond; // framing of one sound track's packets
};

class CSizeBudget {
public:
    // Share of the limit kept free for the encoder's miss of its target bit rate.
    static const double SAFETY_MARGIN;

    // "25M", "25MB", "500k", "1.5G" (powers of 1000), "25MiB", "700KiB", "2GiB" (powers of
    // 1024) or plain bytes; case-insensitive units, one space allowed before the unit ("25 MB",
    // "700 kB"), read without the locale. False, with error
    // saying why, for anything else or for a size that is not above 0.
    static bool ParseSize(const std::string& text, long long& llBytes, std::string& error);
    // "25 MB", "26.1 MB", "410 MB", "700 kB", "1.2 GB": a size for people, in powers of 1000.
    static std::string FormatSize(long long llBytes);

    // The row of muxer in the overhead table; the row for any other muxer when it has none.
    static const CMuxerOverhead& FindOverhead(const std::string& muxer);
    // The lowest bits per pixel of a frame that a limit may force on encoder.
    static double FindBitsPerPixelFloor(const std::string& encoder);
    // The lowest bit rate (bits per second, one stereo track) that sound may be lowered to;
    // 0 for an encoder that has no bit rate to lower (FLAC, PCM).
    static long long FindAudioFloor(const std::string& encoder);

    // Bytes the container adds for this request.
    static long long Overhead(const CSizeRequest& request);
    // The bit rate of the picture (bits per second) that fills the limit with the sound and the
    // overhead, the safety margin kept free; 0 or less when nothing is left for it.
    static long long VideoBitRate(const CSizeRequest& request);
    // The bit rate of all sound tracks together for a run without a picture, at most
    // llProfileRate (the profile's own); 0 or less when nothing is left.
    static long long AudioBitRate(const CSizeRequest& request, long long llProfileRate);
    // The smallest limit the request can be met in: its picture at the encoder's floor (a
    // request without a picture: its sound at the sound's floor), with the overhead and the
    // margin. Video keeps the profile's sound (m_llAudioBitRate).
    static long long MinimumLimit(const CSizeRequest& request);
};
