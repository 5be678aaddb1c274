// What a sample's video stream holds, packet by packet: how many frames, and how much larger its
// first frame (a key frame, since every sample starts with one) is than the others on average.
// The size estimate takes that excess out where the real run has key frames further apart than
// a sample is long. Used by CEstimateSampler.
#pragma once

#include <string>

class CSamplePackets {
public:
    // Reads path (a plain file name, a sample this program wrote); false when it holds no video
    // packet.
    bool Read(const std::string& path);

    int GetFrames() const { return m_nFrames; }
    // The first frame's bytes beyond the mean of the others; 0 when it has no others.
    double GetFirstFrameExcess() const { return m_dFirstExcess; }

private:
    int m_nFrames = 0;
    double m_dFirstExcess = 0.0;
};
