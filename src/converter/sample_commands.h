// The ffmpeg command lines of automatic quality, made from the main run's translated arguments:
// the window encoded with the run's own options at a probed crf; and, for an encoder that does
// not measure its own SSIM, a lossless reference of the window (the picture exactly as the
// encoder gets it) and the SSIM of a sample against it. Pure; CQualitySampler runs them, those of
// one window side by side.
#pragma once

#include "converter/quality_plan.h"

#include <string>
#include <vector>

// How the ffmpeg of one window share the machine where the run leaves the threads to ffmpeg.
struct CSampleShare {
    unsigned m_nThreads = 1;          // for each input's decoder and each encoder
    unsigned m_nLookaheadThreads = 1; // for x264's lookahead: as many as the run's own gets

    // nTogether ffmpeg side by side on nCpus processors: each gets its share, rounded up. The
    // run's x264 starts 3/2 threads a processor and gives its lookahead a sixth of them (at the
    // profiles' presets, fast and medium); a sample's share would leave the lookahead one, on
    // which a window's few frames wait, and each sample plans as the run does instead.
    static CSampleShare For(unsigned nCpus, unsigned nTogether);
};

class CSampleCommands {
public:
    // arguments: the main run's ffmpeg arguments, "ffmpeg" first and the output last.
    explicit CSampleCommands(const std::vector<std::string>& arguments);

    // The window of the input(s) with the main run's video filters, frame rate and pixel
    // format, written losslessly (FFV1 in NUT) to path, without sound. Its decoding shares the
    // machine as a sample's does (below).
    std::vector<std::string> Reference(const CSampleWindow& window, const std::string& path,
                                       const CSampleShare& share) const;
    // Whether the run's encoder measures its sample's SSIM itself (x264, x265): then the
    // sample's encode prints it, and no reference or measure is needed.
    bool EncoderMeasures() const;
    // The same window with every video and container option of the run, its -crf set to nCrf,
    // and the encoder's own SSIM switched on where it has one: written to path for a measure
    // against the reference, whose very frames it gets, or to nothing where the encoder
    // measures itself (ffmpeg's null muxer ignores the container's options). Where the run gives
    // the encoder no share of the machine (-threads), the decoding of each input and the encoder
    // get the share's threads each, as the samples run side by side, and x264's lookahead the
    // share's (the run's own -x264-params win over it).
    std::vector<std::string> Encode(const CSampleWindow& window, int nCrf, const std::string& path,
                                    const CSampleShare& share) const;
    // Compares sample with reference frame by frame; ffmpeg ends with one "SSIM Y:... All:" line.
    static std::vector<std::string> Measure(const std::string& sample,
                                            const std::string& reference);
    // The luma SSIM of a summary line: x264's and x265's "SSIM Mean Y:", the ssim filter's
    // "SSIM Y:"; false for any other line.
    static bool ParseSsim(const std::string& line, double& dSsim);

private:
    struct COption {
        std::string m_strName;
        std::string m_strValue;
        bool m_bHasValue = false;
    };

    std::vector<std::string> m_inputPart; // from the first input option to the last input
    std::vector<COption> m_outputOptions; // between the last input and the output
    std::string m_strEncoder;             // the run's video encoder (-c:v)
    bool m_bFixedRate = false;            // the run sets its frame rate (-r)
    bool m_bOwnThreads = false;           // the run sets its encoder's threads (-threads)

    // The window of the input(s), ffmpeg saying what happens at level ("error", "info"), each
    // input decoded on nThreads where the run sets no -threads.
    std::vector<std::string> ReadWindow(const CSampleWindow& window, const char* level,
                                        unsigned nThreads) const;
    void AddFrameMode(std::vector<std::string>& args) const;
};
