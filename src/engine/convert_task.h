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

    // The values below are written by the worker before it sets m_bFinished (release), so they
    // may be read once m_bFinished reads true.
    // Whether the converter said the run is done.
    bool IsSucceeded() const;
    // The reason of a run not done, in English; empty for a done run.
    const std::string& GetLastErrorLine() const { return m_strLastErrorLine; }
    void SetLastErrorLine(const std::string& line) { m_strLastErrorLine = line; }

    std::string m_strOutputPath; // the path the converter writes, after any renaming
    double m_dDuration = 0.0;
    // Where a source that ended before its stated length stopped, and that length; 0 when the
    // source played to its end. Written by the worker before m_bFinished.
    double m_dSourceEnd = 0.0;
    double m_dSourceLength = 0.0;
    // The crf automatic quality chose and the converter's words on it; -1 and empty when it did
    // not run. Written by the worker before m_bFinished.
    int m_nChosenCrf = -1;
    std::string m_strQualityChoice;
    // How the run ended, as the converter said. Written by the worker before m_bFinished.
    CRunOutcome m_outcome;
    std::atomic<double> m_dTime{0.0};
    std::atomic<bool> m_bFinished{false};
    std::atomic<int> m_nExitCode{EXIT_CODE_UNKNOWN};

private:
    std::string m_strLastErrorLine;
};
