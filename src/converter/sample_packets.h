// What a sample holds, packet by packet: its video frames, the first one's bytes (a key frame,
// since every sample starts with one), the bytes of the frames shown between two times (past the
// fresh key frame's influence, before the encoder's last frames), and the bytes of every other
// stream. The size estimate puts the part together from them: the run's key frames, its other
// frames and its sound. Used by CEstimateSampler.
#pragma once

#include <string>

class CSamplePackets {
public:
    // Reads path (a plain file name, a sample this program wrote); false when it holds no video
    // packet.
    // The measured frames are those shown dFrom seconds or more after the first and less than dTo.
    bool Read(const std::string& path, double dFrom, double dTo);

    long long GetFrames() const { return m_llFrames; }
    long long GetFirstFrameBytes() const { return m_llFirstFrameBytes; }
    // The mean bytes of a measured video frame; of every frame after the first where none is;
    // the first's alone where it is the only one.
    double GetMeasuredFrameBytes() const;
    long long GetOtherStreamBytes() const { return m_llOtherBytes; }

private:
    long long m_llFrames = 0;
    long long m_llFirstFrameBytes = 0;
    long long m_llLaterBytes = 0; // every video frame after the first
    long long m_llMeasuredFrames = 0;
    long long m_llMeasuredBytes = 0;
    long long m_llOtherBytes = 0;
};
