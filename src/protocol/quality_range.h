// The constant-quality scales that automatic quality searches: one row per video encoder, with
// its crf range and the step between probes. The engine asks it whether a profile can use
// automatic quality; convert's sampler takes the range of the encoder it runs.
#pragma once

#include <string>
#include <vector>

class CQualityRange {
public:
    std::string m_strEncoder;
    int m_nMin = 0;
    int m_nMax = 0;
    int m_nStep = 0; // crf values between two probes: about a doubling of the bit rate

    // The row of encoder, or nullptr when automatic quality does not know it.
    static const CQualityRange* Find(const std::string& encoder);
    // The row of the video encoder that args name (the last -vcodec, -c:v or -codec:v), when
    // args also set a crf (-crf, or -sameq, which becomes one) and keep the video; else nullptr.
    // Reads the converter's dialect and ffmpeg's translated arguments alike.
    static const CQualityRange* FindFor(const std::vector<std::string>& args);
};
