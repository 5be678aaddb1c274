/*
 * Checks the time-left arithmetic and its clock text by calling the two static methods with fixed
 * numbers; no run or timer is involved.
 */
#include "engine/time_left_estimator.h"

#include <gtest/gtest.h>

namespace {

TEST(TimeLeftEstimator, EstimatesFromElapsedTimeAndPercentage) {
    const struct {
        double elapsed;
        int percent;
        // 30 s spent on 25 % leaves 75 %, so 30 * 75 / 25 = 90. For 4 s at 99 % about 0.04 s
        // remain, which gives 0 and not the empty value.
        std::optional<int> left;
    } cases[] = {
        {10.0, 50, 10},
        {30.0, 25, 90},
        {4.0, 99, 0},
        {2.0, 50, std::nullopt},   // too early to tell
        {10.0, 0, std::nullopt},   // no progress yet
        {10.0, 100, std::nullopt}, // complete
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CTimeLeftEstimator::EstimateSecondsLeft(c.elapsed, c.percent), c.left)
            << c.elapsed << " s at " << c.percent << " %";
    }
}

TEST(TimeLeftEstimator, FormatsAsAClock) {
    EXPECT_EQ(CTimeLeftEstimator::FormatClock(0), "0:00");
    EXPECT_EQ(CTimeLeftEstimator::FormatClock(75), "1:15");
    EXPECT_EQ(CTimeLeftEstimator::FormatClock(3725), "1:02:05");
    EXPECT_EQ(CTimeLeftEstimator::FormatClock(-3), "0:00");
}

} // namespace
