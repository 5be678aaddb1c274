// The progress record of one conversion run. The controller fills it before the worker starts;
// the worker writes the media time and, at the end, the exit status and the finished flag; the
// window polls GetProgressPercent and m_bFinished.
#pragma once

#include "protocol/run_outcome.h"

#include <atomic>
#include <climits>
#include <string>

class CConvertTask {
public:
    static constexpr int EXIT_CODE_UNKNOWN = INT_MIN;

    // Reads the media time from one lower-cased progress line: the text between the first
    // "time=" and the first "bitrate=", in plain seconds (10.00) or clock form (00:01:30.25).
    // Worker thread only.
    void ParseProgressLine(const std::string& line);
    // 0..100; 100 only once the run has ended done.
    int GetProgressPercent() const;

    // The path the converter is started to write, after any renaming at the start; where the
    // output went in the end is the outcome's. Written by the controller before the worker runs.
    std::string m_strOutputPath;
    double m_dDuration = 0.0;
    // How the run ended, as the converter said: the one record of it. Written by the worker
    // before it sets m_bFinished (release), so it may be read once m_bFinished reads true.
    CRunOutcome m_outcome;
    std::atomic<double> m_dTime{0.0};
    std::atomic<bool> m_bFinished{false};
    std::atomic<int> m_nExitCode{EXIT_CODE_UNKNOWN};
};
