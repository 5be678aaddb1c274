// The size estimate's sample windows over short and long parts, the window timed, and the
// sample's command line: the run's own, but for the part read and the file written.
#include "converter/estimate_sampler.h"

#include <gtest/gtest.h>

namespace {

TEST(EstimateSamplerTest, WindowsSpreadOverThePart) {
    const struct {
        double dPart;
        double dStart;
        std::vector<std::pair<double, double>> windows; // start, length
    } cases[] = {
        {0.0, 5.0, {{5.0, 4.0}}}, // length unknown: one window from the start
        {3.0, 0.0, {{0.0, 3.0}}}, // short: the whole part, once
        {8.0, 1.0, {{1.0, 8.0}}},
        {20.0, 0.0, {{8.0, 4.0}}},    // one in the middle
        {100.0, 10.0, {{58.0, 4.0}}}, // under 115 s: one, for a small share of the part
        {150.0, 0.0, {{35.5, 4.0}, {110.5, 4.0}}},
        {300.0, 0.0, {{48.0, 4.0}, {148.0, 4.0}, {248.0, 4.0}}},
        {3600.0, 0.0, {{598.0, 4.0}, {1798.0, 4.0}, {2998.0, 4.0}}}, // three at most
    };
    for (const auto& c : cases) {
        const auto windows = CEstimateSampler::PlanWindows(c.dPart, c.dStart);
        ASSERT_EQ(windows.size(), c.windows.size()) << c.dPart;
        for (size_t i = 0; i < windows.size(); ++i) {
            EXPECT_DOUBLE_EQ(windows[i].m_dStart, c.windows[i].first) << c.dPart;
            EXPECT_DOUBLE_EQ(windows[i].m_dLength, c.windows[i].second) << c.dPart;
        }
    }
}

TEST(EstimateSamplerTest, TheTimedWindowGrowsWithThePartUpToItsEnd) {
    const struct {
        double dPart;
        double dStart;
        CSampleWindow first;
        CSampleWindow timed;
    } cases[] = {
        {0.0, 0.0, {0.0, 4.0}, {0.0, 4.0}},        // length unknown: the first window
        {60.0, 0.0, {8.0, 4.0}, {8.0, 4.0}},       // a minute: no longer than the first
        {200.0, 0.0, {32.0, 4.0}, {32.0, 6.0}},    // a share of the part
        {3600.0, 0.0, {598.0, 4.0}, {598.0, 8.0}}, // at most eight seconds
        {3.0, 1.0, {1.0, 3.0}, {1.0, 3.0}},        // a whole short part
        {300.0, 10.0, {306.0, 4.0}, {306.0, 4.0}}, // not beyond the part's end
    };
    for (const auto& c : cases) {
        const CSampleWindow timed = CEstimateSampler::TimedWindow(c.first, c.dPart, c.dStart);
        EXPECT_DOUBLE_EQ(timed.m_dStart, c.timed.m_dStart) << c.dPart;
        EXPECT_DOUBLE_EQ(timed.m_dLength, c.timed.m_dLength) << c.dPart;
    }
}

TEST(EstimateSamplerTest, TheSampleIsTheRunWithItsOwnPartAndFile) {
    const std::vector<std::string> run = {"ffmpeg",      "-protocol_whitelist",
                                          "file",        "-ss",
                                          "10",          "-i",
                                          "file:in.mkv", "-c:v",
                                          "libx264",     "-crf",
                                          "22",          "-t",
                                          "30",          "-f",
                                          "mp4",         "file:out.mp4"};
    const std::vector<std::string> expected = {"ffmpeg",      "-protocol_whitelist",
                                               "file",        "-ss",
                                               "19.000",      "-t",
                                               "2.000",       "-i",
                                               "file:in.mkv", "-c:v",
                                               "libx264",     "-crf",
                                               "22",          "-f",
                                               "mp4",         "file:/tmp/s/estimate.mp4"};
    EXPECT_EQ(CEstimateSampler::SampleCommand(run, {19.0, 2.0}, "/tmp/s/estimate.mp4"), expected);
}

} // namespace
