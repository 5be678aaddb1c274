// Finds the source's video keyframes, so that a sample window begins just after one and ffmpeg
// decodes next to nothing only to throw it away: on a source with keyframes seconds apart that
// would cost more than the sample itself. Used by CQualitySampler.
#pragma once

#include <optional>
#include <string>

struct AVFormatContext;

class CKeyframeFinder {
public:
    CKeyframeFinder() = default;
    ~CKeyframeFinder();
    CKeyframeFinder(const CKeyframeFinder&) = delete;
    CKeyframeFinder& operator=(const CKeyframeFinder&) = delete;

    // Opens path (a plain file name) as convert reads sources, whose streams start at dStart
    // seconds (as libavformat found after reading them); false when it cannot.
    bool Open(const std::string& path, double dStart);
    // The time of the last video keyframe at or before dTime, counted as ffmpeg's -ss counts
    // (from the file's start); dTime itself when none is found.
    double FindAtOrBefore(double dTime);

private:
    // The last video keyframe at or before dTime from a seek to dFrom on: the first keyframe
    // read, or with bScan every one up to dTime; none when the first lies past dTime.
    std::optional<double> LastKeyframeFrom(double dFrom, double dTime, bool bScan);

    AVFormatContext* m_pContext = nullptr;
    int m_nStream = -1;
    double m_dStart = 0.0;
};
