// The ffmpeg command lines of automatic quality, made from the main run's translated arguments:
// one pass over a sample window that writes a lossless reference (the picture exactly as the
// encoder gets it) and the window encoded with the run's own options at each probed crf, and
// one pass that measures the SSIM of every encoded sample against the reference. Pure;
// CQualitySampler runs them.
#pragma once

#include "converter/quality_plan.h"

#include <string>
#include <vector>

class CSampleCommands {
public:
    // arguments: the main run's ffmpeg arguments, "ffmpeg" first and the output last.
    explicit CSampleCommands(const std::vector<std::string>& arguments);

    struct CSample {
        int m_nCrf = 0;
        std::string m_strPath;
    };

    // The window of the input(s), without sound: written losslessly (FFV1 in NUT) to reference
    // with the main run's video filters, frame rate and pixel format, and to each sample's path
    // with every video and container option of the run, its -crf set to the sample's.
    std::vector<std::string> Encode(const CSampleWindow& window, const std::string& reference,
                                    const std::vector<CSample>& samples) const;
    // Compares each sample with the reference frame by frame; ffmpeg ends with one "SSIM ...
    // All:" line for each, from the filters Parsed_ssim_N numbered in the samples' order.
    static std::vector<std::string> Measure(const std::string& reference,
                                            const std::vector<std::string>& samples);
    // The number N of the ssim filter and the "All" value of its summary line; false for any
    // other line.
    static bool ParseSsim(const std::string& line, int& nFilter, double& dSsim);

private:
    struct COption {
        std::string m_strName;
        std::string m_strValue;
        bool m_bHasValue = false;
    };

    std::vector<std::string> m_inputPart; // from the first input option to the last input
    std::vector<COption> m_outputOptions; // between the last input and the output
    bool m_bFixedRate = false;            // the run sets its frame rate (-r)
};
