// The arithmetic of automatic quality: where in the source the samples are taken, which crf
// values are probed, and which crf the probes' SSIM values lead to. Pure functions;
// CQualitySampler runs the probes.
#pragma once

#include "protocol/quality_range.h"

#include <vector>

// The SSIM ("All" of ffmpeg's ssim filter: luma and both chroma planes, weighted by their size)
// that the chosen crf must keep against the picture the encoder is given. 0.985 lies above the
// worst source of the H.264 profiles at their own crf on the benchmark corpus (0.982, an old
// 320x240 Cinepak clip), so automatic quality is never worse where the fixed value is weakest,
// and below their median source (0.990), so most sources get smaller files: on the corpus every
// whole file kept at least 0.9859, and the median file was 0.90 x the fixed profile's
// (bench/auto_quality.sh, docs/profiles.md).
constexpr double AUTO_QUALITY_TARGET_SSIM = 0.985;
// Subtracted from the samples' SSIM before it is compared with the target: a short sample
// starts on a fresh keyframe, so it looks 0.0005-0.0012 better than the same seconds inside the
// whole file.
constexpr double AUTO_QUALITY_SSIM_MARGIN = 0.001;

struct CSampleWindow {
    double m_dStart = 0.0;
    double m_dLength = 0.0;
};

struct CQualityProbe {
    int m_nCrf = 0;
    double m_dSsim = 0.0;
};

class CQualityPlan {
public:
    // Share of the source's playing time that is sampled. A sampled second costs about five
    // seconds of the main run's encoding at 1080p (a lossless reference, three encodes and
    // their SSIM, side by side) and starting the ffmpeg runs about a second more, so sampling
    // stays near or under a tenth of a run over a minute long; only a run of a few seconds
    // (a small or 10 fps picture) pays more (bench/auto_quality.sh).
    static constexpr double SAMPLED_SHARE = 0.01;
    static constexpr double MIN_SAMPLED_SECONDS = 1.0;
    static constexpr double MAX_SAMPLED_SECONDS = 16.0;
    static constexpr double WINDOW_SECONDS = 2.0;

    // Windows spread evenly over dDuration seconds of the source from dStart on (0: unknown, one
    // window from dStart); a part shorter than the sampled time is sampled whole, once.
    static std::vector<CSampleWindow> PlanWindows(double dDuration, double dStart = 0.0);

    // The profile's own crf and one step either side, within the range, lowest first: all three
    // are encoded in one pass over each sample, which costs far less than a pass for each.
    static std::vector<int> ProbeCrfs(int nProfileCrf, const CQualityRange& range);
    // The highest crf whose SSIM stays at or above dTarget: a passing probe, or a point between
    // a passing and a failing probe on the straight line through them, rounded towards the
    // better picture; beyond the probed values by at most one step. Within the range.
    static int ChooseCrf(const std::vector<CQualityProbe>& probes, const CQualityRange& range,
                         double dTarget);
};
