// What the probe learned about one source: playing time, picture size and pixel aspect, and one
// record per video and audio stream. The accessors give the texts that replace "original" in a
// profile.
#pragma once

#include <map>
#include <memory>
#include <string>

class CVideoStreamInfo {
public:
    int m_ordinal = 0;
    int m_decodable = 0;
    double m_bitrate = 0.0;
    int m_frameRateDen = 0;
    int m_frameRateNum = 0;
};

class CAudioStreamInfo {
public:
    int m_ordinal = 0;
    int m_decodable = 0;
    double m_bitrate = 0.0;
    int m_sampleRate = 0;
    int m_channels = 0;
};

class CMediaInfo {
public:
    std::string GetFrameSize() const;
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
    int m_width = 0;
    int m_height = 0;
    int m_pixelAspectDen = 0;
    int m_pixelAspectNum = 0;
    int m_videoCount = 0;
    int m_audioCount = 0;
    std::map<int, std::unique_ptr<CVideoStreamInfo>> m_videoStreams;
    std::map<int, std::unique_ptr<CAudioStreamInfo>> m_audioStreams;
};
