/*
 * Projects a run's remaining time from its progress so far, assuming a steady pace, and formats
 * seconds as a clock text.
 */
#include "engine/time_left_estimator.h"

#include <cmath>
#include <cstdio>

std::optional<int> CTimeLeftEstimator::EstimateSecondsLeft(double elapsedSeconds, int percent) {
    if (elapsedSeconds < SETTLE_SECONDS || percent <= 0 || percent >= 100) {
        return std::nullopt;
    }
    // 30 s at 25 percent projects 120 s in all, so 90 s are left.
    const double total = elapsedSeconds * 100.0 / percent;
    return static_cast<int>(std::lround(total - elapsedSeconds));
}

std::string CTimeLeftEstimator::FormatClock(int seconds) {
    // Negative input shows as "0:00".
    seconds = seconds < 0 ? 0 : seconds;
    char text[32];
    if (seconds >= 3600) {
        std::snprintf(text, sizeof text, "%d:%02d:%02d", seconds / 3600, seconds / 60 % 60,
                      seconds % 60);
    } else {
        std::snprintf(text, sizeof text, "%d:%02d", seconds / 60, seconds % 60);
    }
    return text;
}
