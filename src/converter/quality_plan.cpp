/*
 * Treats SSIM as a straight line that falls as the crf rises. PlanWindows and ProbeCrfs say what
 * to measure; ChooseCrf then takes the measured probes, looks for the pair on either side of the
 * target and reads the crf off the line through them, or extends the line by at most a step when
 * the probes all lie on one side. No state is kept between calls.
 */
#include "converter/quality_plan.h"

#include <algorithm>
#include <cmath>

namespace {

// The passing probe with the highest crf, or null when none passes. A failing probe at a lower crf
// does not matter here, as noise can put one there.
const CQualityProbe* HighestPassing(const std::vector<CQualityProbe>& probes, double dTarget) {
    const CQualityProbe* found = nullptr;
    for (const auto& probe : probes) {
        if (probe.m_dSsim >= dTarget && (found == nullptr || probe.m_nCrf > found->m_nCrf)) {
            found = &probe;
        }
    }
    return found;
}

// The lowest failing crf above nAbove.
const CQualityProbe* LowestFailing(const std::vector<CQualityProbe>& probes, double dTarget,
                                   int nAbove) {
    const CQualityProbe* found = nullptr;
    for (const auto& probe : probes) {
        if (probe.m_dSsim < dTarget && probe.m_nCrf > nAbove &&
            (found == nullptr || probe.m_nCrf < found->m_nCrf)) {
            found = &probe;
        }
    }
    return found;
}

// The probe nearest to edge on its inner side, for the slope at an end of the probed values.
const CQualityProbe* Neighbour(const std::vector<CQualityProbe>& probes,
                               const CQualityProbe& edge) {
    const CQualityProbe* found = nullptr;
    for (const auto& probe : probes) {
        const int nDistance = std::abs(probe.m_nCrf - edge.m_nCrf);
        if (nDistance > 0 &&
            (found == nullptr || nDistance < std::abs(found->m_nCrf - edge.m_nCrf))) {
            found = &probe;
        }
    }
    return found;
}

// Where the straight line through a and b reaches dTarget, as a crf rounded down (the better
// picture); nFallback when the line does not fall with the crf.
int CrossingCrf(const CQualityProbe& a, const CQualityProbe& b, double dTarget, int nFallback) {
    // The two crfs must differ; callers ensure it. The negated test also catches NaN.
    const double dSlope = (b.m_dSsim - a.m_dSsim) / (b.m_nCrf - a.m_nCrf);
    if (!(dSlope < 0.0)) {
        return nFallback;
    }
    // From crf 20 at 0.990 and 24 at 0.982, a target of 0.986 gives 22. The small addend keeps a
    // result such as 21.9999999999 from being floored to 21.
    return static_cast<int>(std::floor(a.m_nCrf + (dTarget - a.m_dSsim) / dSlope + 1e-9));
}

} // namespace

std::vector<CSampleWindow> CQualityPlan::PlanWindows(double dDuration, double dStart) {
    const double dSampled =
        std::clamp(dDuration * SAMPLED_SHARE, MIN_SAMPLED_SECONDS, MAX_SAMPLED_SECONDS);
    if (!(dDuration > 0.0)) {
        return {{dStart, dSampled}};
    }
    if (dDuration <= dSampled) {
        return {{dStart, dDuration}};
    }
    const long nMax = std::lround(MAX_SAMPLED_SECONDS / WINDOW_SECONDS);
    // 600 s give 6 s of samples: three windows of 2 s, centred at 100, 300 and 500 s. For 300 s, 3
    // s round to two windows, so the length becomes 1.5 s to keep the total.
    const long nWindows = std::clamp(std::lround(dSampled / WINDOW_SECONDS), 1L, nMax);
    const double dLength = dSampled / static_cast<double>(nWindows);
    std::vector<CSampleWindow> windows;
    for (long i = 0; i < nWindows; ++i) {
        const double dCentre = dDuration * (static_cast<double>(i) + 0.5) / nWindows;
        windows.push_back(
            {dStart + std::clamp(dCentre - dLength / 2, 0.0, dDuration - dLength), dLength});
    }
    return windows;
}

double CQualityPlan::PictureSsim(double dFrameSsim, double dPictureShare) {
    if (!(dPictureShare > 0.0 && dPictureShare < 1.0)) {
        return dFrameSsim;
    }
    // A frame at 0.995 whose picture fills half of it gives 0.99: the same loss over half the
    // area.
    return 1.0 - (1.0 - dFrameSsim) / dPictureShare;
}

std::vector<int> CQualityPlan::ProbeCrfs(int nProfileCrf, const CQualityRange& range) {
    const int nCentre = std::clamp(nProfileCrf, range.m_nMin, range.m_nMax);
    std::vector<int> crfs;
    for (const int nCrf : {nCentre - range.m_nStep, nCentre, nCentre + range.m_nStep}) {
        const int nInRange = std::clamp(nCrf, range.m_nMin, range.m_nMax);
        // Clamping can make neighbours equal at an end of the range: 18 to 28 in steps of 4 with a
        // profile crf of 18 gives 18 and 22. The values ascend, so comparing with the last is
        // enough.
        if (crfs.empty() || crfs.back() != nInRange) {
            crfs.push_back(nInRange);
        }
    }
    return crfs;
}

int CQualityPlan::ChooseCrf(const std::vector<CQualityProbe>& probes, const CQualityRange& range,
                            double dTarget) {
    if (probes.empty()) {
        return -1;
    }
    int nCrf = 0;
    if (const CQualityProbe* pass = HighestPassing(probes, dTarget)) {
        const CQualityProbe* fail = LowestFailing(probes, dTarget, pass->m_nCrf);
        if (fail != nullptr) {
            // The upper bound keeps a crf that was seen to fail from being chosen.
            nCrf = std::clamp(CrossingCrf(*pass, *fail, dTarget, pass->m_nCrf), pass->m_nCrf,
                              fail->m_nCrf - 1);
        } else {
            // Nothing fails above the best pass, so the line is extended upwards; without a usable
            // slope the passing crf itself stands.
            const CQualityProbe* inner = Neighbour(probes, *pass);
            const int nBeyond =
                inner == nullptr ? pass->m_nCrf : CrossingCrf(*inner, *pass, dTarget, pass->m_nCrf);
            nCrf = std::clamp(nBeyond, pass->m_nCrf, pass->m_nCrf + range.m_nStep);
        }
    } else {
        const auto lowest =
            std::min_element(probes.begin(), probes.end(),
                             [](const auto& a, const auto& b) { return a.m_nCrf < b.m_nCrf; });
        const CQualityProbe* inner = Neighbour(probes, *lowest);
        // Nothing passed, so the search goes below the lowest probe. Without a usable slope it
        // takes the full step towards the better picture, and the result may still miss the
        // target.
        const int nBelow = lowest->m_nCrf - range.m_nStep;
        const int nBeyond =
            inner == nullptr ? nBelow : CrossingCrf(*lowest, *inner, dTarget, nBelow);
        nCrf = std::clamp(nBeyond, nBelow, lowest->m_nCrf);
    }
    return std::clamp(nCrf, range.m_nMin, range.m_nMax);
}
