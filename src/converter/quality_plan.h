// The arithmetic of automatic quality: where in the source the samples are taken, which crf
// values are probed, and which crf the probes' SSIM values lead to. Pure functions;
// CQualitySampler runs the probes.
#pragma once

#include "protocol/quality_range.h"

#include <vector>

// The luma SSIM that the chosen crf must keep against the picture the encoder is given (x264 and
// x265 measure it themselves; the ssim filter's "Y" for the other encoders). 0.984 lies above the
// worst source of "MP4 H.264" at its own crf on the benchmark corpus (0.981, heavy film grain),
// so automatic quality is never worse where the fixed value is weakest, and below its median
// source (0.989), so most sources get smaller files (bench/auto_quality.sh, docs/profiles.md).
constexpr double AUTO_QUALITY_TARGET_SSIM = 0.984;
// Subtracted from the samples' SSIM before it is compared with the target: a short sample starts
// on a fresh keyframe and stands for only part of the file. On the corpus the whole file came out
// as much as 0.0020 below what its samples said at the same crf (a hand-held camera at 720p, one
// sample of a second for ten), and up to 0.005 above.
constexpr double AUTO_QUALITY_SSIM_MARGIN = 0.002;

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
    // Share of the source's playing time that is sampled. A sampled second costs about three
    // seconds of the main run's encoding (three encodes side by side) and starting their ffmpeg
    // and encoders half a second to a second more, so sampling stays under a tenth of a run over
    // a minute long that encodes for 15 s or more; a cheaper run (a small or 10 fps picture)
    // pays more (bench/auto_quality.sh).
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
    // The SSIM of the picture alone, from that of a frame whose share outside dPictureShare is
    // bars of ours: the encoder reproduces flat bars exactly, so the frame's whole loss lies in
    // the picture (a portrait phone video in a 16:9 frame: 0.993 for the frame is 0.978 for the
    // picture, as the ssim filter measures the picture cut out). Unchanged for a share of 1 or
    // one that is not a share.
    static double PictureSsim(double dFrameSsim, double dPictureShare);
};
