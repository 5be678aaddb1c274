#include "converter/quality_plan.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

struct WindowCase {
    double dDuration;
    std::vector<CSampleWindow> windows;
};

class SampleWindowTest : public testing::TestWithParam<WindowCase> {};

TEST_P(SampleWindowTest, SpreadsTheSamplesOverTheSource) {
    const std::vector<CSampleWindow> windows = CQualityPlan::PlanWindows(GetParam().dDuration);
    ASSERT_EQ(windows.size(), GetParam().windows.size()) << GetParam().dDuration;
    for (size_t i = 0; i < windows.size(); ++i) {
        EXPECT_DOUBLE_EQ(windows[i].m_dStart, GetParam().windows[i].m_dStart) << i;
        EXPECT_DOUBLE_EQ(windows[i].m_dLength, GetParam().windows[i].m_dLength) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Durations, SampleWindowTest,
    testing::Values(
        // Unknown length: the first second. Shorter than a sample: the whole source.
        WindowCase{0.0, {{0.0, 1.0}}}, WindowCase{0.6, {{0.0, 0.6}}},
        // Short sources: one second from the middle.
        WindowCase{4.0, {{1.5, 1.0}}}, WindowCase{60.0, {{29.5, 1.0}}},
        WindowCase{300.0, {{74.25, 1.5}, {224.25, 1.5}}},
        WindowCase{600.0, {{99.0, 2.0}, {299.0, 2.0}, {499.0, 2.0}}},
        // A feature film: no more than sixteen seconds in all.
        WindowCase{7200.0,
                   {{449.0, 2.0},
                    {1349.0, 2.0},
                    {2249.0, 2.0},
                    {3149.0, 2.0},
                    {4049.0, 2.0},
                    {4949.0, 2.0},
                    {5849.0, 2.0},
                    {6749.0, 2.0}}}));

// Over a minute the samples are a fixed share of the source, inside it and apart.
TEST(SampleWindowTest, SampledTimeStaysAShareOfTheSource) {
    for (double dDuration = 61.0; dDuration < 20000.0; dDuration *= 1.37) {
        const std::vector<CSampleWindow> windows = CQualityPlan::PlanWindows(dDuration);
        double dSampled = 0.0;
        double dEnd = 0.0;
        for (const auto& window : windows) {
            EXPECT_GE(window.m_dStart, dEnd) << dDuration;
            dEnd = window.m_dStart + window.m_dLength;
            EXPECT_LE(dEnd, dDuration) << dDuration;
            dSampled += window.m_dLength;
        }
        EXPECT_LE(dSampled, std::max(CQualityPlan::MIN_SAMPLED_SECONDS,
                                     dDuration * CQualityPlan::SAMPLED_SHARE) +
                                1e-9)
            << dDuration;
    }
}

struct SearchCase {
    const char* name;
    const char* encoder;
    int nProfileCrf;
    std::function<double(int)> ssimAt; // the samples' SSIM at a crf
    std::vector<int> probed;           // the crf values probed
    int nChosen;
};

class QualitySearchTest : public testing::TestWithParam<SearchCase> {};

constexpr double TARGET = 0.985;

TEST_P(QualitySearchTest, ProbesAroundTheProfilesCrfAndChoosesTheHighestThatKeepsTheTarget) {
    const CQualityRange& range = *CQualityRange::Find(GetParam().encoder);
    const std::vector<int> probed = CQualityPlan::ProbeCrfs(GetParam().nProfileCrf, range);
    EXPECT_EQ(probed, GetParam().probed);
    std::vector<CQualityProbe> probes;
    for (const int nCrf : probed) {
        probes.push_back({nCrf, GetParam().ssimAt(nCrf)});
    }
    EXPECT_EQ(CQualityPlan::ChooseCrf(probes, range, TARGET), GetParam().nChosen);
}

std::function<double(int)> Line(double dAtZero, double dPerCrf) {
    return [=](int nCrf) { return dAtZero - dPerCrf * nCrf; };
}

INSTANTIATE_TEST_SUITE_P(
    Curves, QualitySearchTest,
    testing::Values(
        // Passes at the profile's crf, fails one step up: the crossing between them.
        SearchCase{"CrossingAbove", "libx264", 28, Line(1.0, 0.0005), {22, 28, 34}, 30},
        // Fails at the profile's crf, passes one step down.
        SearchCase{"CrossingBelow", "libx264", 28, Line(1.0, 0.0006), {22, 28, 34}, 25},
        // A screen recording: everything passes; at most one step beyond the last probe.
        SearchCase{"AllPass", "libx264", 28, Line(1.0, 0.0001), {22, 28, 34}, 40},
        // Heavy grain: everything fails; the line through the two best probes, one step more.
        SearchCase{"AllFail", "libx265", 28, Line(1.0, 0.003), {22, 28, 34}, 16},
        SearchCase{
            "JustBelowTheLowestProbe", "libx264", 28, Line(0.9937, 0.0004), {22, 28, 34}, 21},
        // The ends of the scale are never passed.
        SearchCase{"PassAtTheTop", "libx264", 51, Line(1.0, 0.0001), {45, 51}, 51},
        SearchCase{"ProfileAboveTheScale", "libx264", 60, Line(1.0, 0.0001), {45, 51}, 51},
        SearchCase{"FailAtTheBottom", "libx264", 0, Line(0.9, 0.001), {0, 6}, 0},
        SearchCase{"NearTheTop", "libx264", 48, Line(1.0, 0.0001), {42, 48, 51}, 51},
        // VP9's scale goes to 63, in larger steps.
        SearchCase{"Vp9", "libvpx-vp9", 32, Line(1.0, 0.0003), {24, 32, 40}, 48}),
    [](const testing::TestParamInfo<SearchCase>& info) { return std::string(info.param.name); });

// An SSIM that rises with the crf (noise in a short sample) never moves past a failing probe.
TEST(QualitySearchTest, AnUnevenCurveStaysBelowTheFailingProbe) {
    const CQualityRange& range = *CQualityRange::Find("libx264");
    const std::vector<CQualityProbe> probes = {{28, 0.990}, {34, 0.980}, {22, 0.986}};
    EXPECT_EQ(CQualityPlan::ChooseCrf(probes, range, TARGET), 31);
    EXPECT_EQ(CQualityPlan::ChooseCrf({}, range, TARGET), -1);
}

} // namespace

// A part of the source is sampled inside the part, as the source would be from its start.
TEST(SampleWindowTest, ThePartsWindowsLieInsideThePart) {
    for (const double dLength : {0.0, 0.5, 40.0, 600.0, 5400.0}) {
        const std::vector<CSampleWindow> whole = CQualityPlan::PlanWindows(dLength);
        const std::vector<CSampleWindow> part = CQualityPlan::PlanWindows(dLength, 1800.0);
        ASSERT_EQ(part.size(), whole.size()) << dLength;
        for (size_t i = 0; i < part.size(); ++i) {
            EXPECT_DOUBLE_EQ(part[i].m_dStart, whole[i].m_dStart + 1800.0) << dLength;
            EXPECT_DOUBLE_EQ(part[i].m_dLength, whole[i].m_dLength) << dLength;
            EXPECT_GE(part[i].m_dStart, 1800.0);
            if (dLength > 0.0) {
                EXPECT_LE(part[i].m_dStart + part[i].m_dLength, 1800.0 + dLength + 1e-9);
            }
        }
    }
}
