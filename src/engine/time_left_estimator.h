// The estimated time left of a run, from its percentage and the time it has taken so far.
// The window's status line and brimvale-cli's progress bar both show it.
#pragma once

#include <optional>
#include <string>

class CTimeLeftEstimator {
public:
    // Nothing during the first few seconds, before any progress, and once the run is complete:
    // an early guess jumps about too much to be useful.
    static std::optional<int> EstimateSecondsLeft(double elapsedSeconds, int percent);
    // 75 -> "1:15", 3725 -> "1:02:05".
    static std::string FormatClock(int seconds);

    static constexpr double SETTLE_SECONDS = 3.0;
};
