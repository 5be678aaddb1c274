// What the probe learned about one source: playing time, the picture as a player shows it, one
// record per video, audio and subtitle stream, and any cover art. The accessors give the texts
// that replace "original" in a profile.
#pragma once

#include <map>
#include <memory>
#include <string>

// What every stream says about itself, whatever its kind.
class CStreamInfo {
public:
    int m_ordinal = 0;     // its place among the streams of its kind (the record's key), from 0
    int m_streamIndex = 0; // its place among all the file's streams, as "-map 0:N" names it
    int m_decodable = 0;
    std::string m_codec;    // libavcodec's short name: "h264", "aac", "subrip", "mjpeg"
    std::string m_language; // the "language" tag ("eng"); empty when the file names none
    std::string m_title;    // the "title" tag; empty when none
    bool m_default = false; // marked as the one to play when a player chooses
};

class CVideoStreamInfo : public CStreamInfo {
public:
    double m_bitrate = 0.0;
    int m_frameRateDen = 0;
    int m_frameRateNum = 0;
};

class CAudioStreamInfo : public CStreamInfo {
public:
    double m_bitrate = 0.0;
    int m_sampleRate = 0;
    int m_channels = 0;
};

// Text subtitles can be turned into another text format; picture subtitles can only be copied
// or drawn into the video.
enum SubtitleKind { SUBTITLE_KIND_OTHER = 0, SUBTITLE_KIND_TEXT, SUBTITLE_KIND_PICTURE };

class CSubtitleStreamInfo : public CStreamInfo {
public:
    SubtitleKind m_kind = SUBTITLE_KIND_OTHER;
};

// A still picture the file carries as its cover (an MP3's or FLAC's front cover, an MP4's or
// MKV's cover image). It is a video stream to libavformat but never the source's video.
class CCoverArtInfo : public CStreamInfo {
public:
    int m_width = 0;
    int m_height = 0;
};

class CMediaInfo {
public:
    // "720*1280", as displayed; empty when the size is unknown.
    std::string GetFrameSize() const;
    // "1280*720", as stored; empty when the size is unknown.
    std::string GetStoredFrameSize() const;
    std::string GetVideoBitrate(int nOrdinal) const;
    double GetVideoFrameRate(int nOrdinal) const;
    std::string GetVideoFrameRateText(int nOrdinal) const;
    std::string GetAudioBitrate(int nOrdinal) const;
    std::string GetAudioChannels(int nOrdinal) const;
    std::string GetAudioSampleRate(int nOrdinal) const;
    int IsVideoDecodable(int nOrdinal) const;
    int IsAudioDecodable(int nOrdinal) const;

    std::string m_sourcePath;
    double m_duration = 0.0;
    int m_bitrate = 0;
    // The picture as displayed: the stored picture turned by m_rotation, so 90 and 270 swap
    // width and height, and the pixel aspect with them. This is the shape to fit into a frame.
    int m_width = 0;
    int m_height = 0;
    int m_pixelAspectDen = 0;
    int m_pixelAspectNum = 0;
    // The picture as its stream stores it, before the turn.
    int m_storedWidth = 0;
    int m_storedHeight = 0;
    // Degrees clockwise (0, 90, 180 or 270) by which ffmpeg turns the decoded picture upright,
    // from the stream's display matrix: a phone clip recorded upright is stored 1280x720, 90.
    int m_rotation = 0;
    int m_videoCount = 0; // cover art not counted
    int m_audioCount = 0;
    std::map<int, std::unique_ptr<CVideoStreamInfo>> m_videoStreams;
    std::map<int, std::unique_ptr<CAudioStreamInfo>> m_audioStreams;
    std::map<int, std::unique_ptr<CSubtitleStreamInfo>> m_subtitleStreams;
    std::map<int, std::unique_ptr<CCoverArtInfo>> m_covers;
};
