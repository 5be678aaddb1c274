// Automatic quality: encodes a few short windows of the source at two or three crf values,
// measures each one's luma SSIM against the picture the encoder was given, and chooses the
// highest crf that keeps the target. For each window the encodes run side by side; x264 and x265
// measure their own SSIM as they encode, other encoders get a lossless reference made beside the
// encodes and each sample is measured against it after them. Runs every ffmpeg through the run's
// supervisor, so a stop ends sampling at once; the sample files live in a private folder that
// goes when the sampler does. Used by convert's main before the main run.
#pragma once

#include "converter/ffmpeg_supervisor.h"
#include "converter/quality_plan.h"
#include "converter/sample_commands.h"
#include "converter/sample_folder.h"
#include "converter/sampled_source.h"
#include "protocol/run_reason.h"

#include <string>
#include <vector>

class CQualitySampler {
public:
    static constexpr int SAMPLE_OK = 0;
    static constexpr int SAMPLE_FAILED = -1;  // GetError() says why
    static constexpr int SAMPLE_STOPPED = -2; // the supervisor's stop signal came

    // arguments: the main run's translated ffmpeg arguments, with an encoder of CQualityRange
    // and a -crf; source: its (first) input; extension: the output's (".mp4"), for the samples'
    // container; dPictureShare: the share of the frame the picture fills
    // (COptionTranslator::PictureShare), so that bars of ours do not count as picture kept. The
    // windows lie in the part of the source the arguments convert.
    int Choose(const std::string& program, const std::vector<std::string>& arguments,
               const CSampledSource& source, const std::string& extension, double dPictureShare,
               CFfmpegSupervisor& supervisor);

    // Moves each window's start to just after the keyframe before it, but not before
    // dPartStart, aside from the main thread, since reading the source may block; false after
    // a stop. The size estimate's samples start alike.
    static bool AlignToKeyframes(CFfmpegSupervisor& supervisor, const CSampledSource& source,
                                 double dPartStart, std::vector<CSampleWindow>& windows);

    int GetChosenCrf() const { return m_nChosenCrf; }
    // The words that tell people what was chosen and why.
    std::string DescribeChoice() const;
    const CRunReason& GetError() const { return m_error; }

private:
    // Runs one ffmpeg for each argument vector at once, quietly; the lines of each are kept in
    // m_lines.
    int RunQuietly(const std::vector<std::vector<std::string>>& argumentSets);
    // Encodes window number nWindow at every crf of crfs and adds each SSIM to its sum.
    int SampleWindow(const CSampleCommands& commands, size_t nWindow, const std::vector<int>& crfs,
                     std::vector<double>& sums);
    int Fail(const std::string& message);

    const std::string* m_pProgram = nullptr;
    CFfmpegSupervisor* m_pSupervisor = nullptr;
    std::string m_strExtension;
    double m_dPictureShare = 1.0;
    CSampleFolder m_folder;
    std::vector<CSampleWindow> m_windows;
    std::vector<CQualityProbe> m_probes;
    std::vector<std::vector<std::string>> m_lines;
    int m_nChosenCrf = -1;
    double m_dSeconds = 0.0; // wall time of the sampling
    CRunReason m_error;
};
