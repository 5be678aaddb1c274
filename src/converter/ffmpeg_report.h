// What ffmpeg's own output says about a run: how far it got, how much it says it wrote, whether
// writing failed, and the line that best says why it gave up. Fed one line at a time by convert
// while it passes ffmpeg's output on.
#pragma once

#include <string>

class CFfmpegReport {
public:
    void AddLine(const std::string& line);

    // The errno of a write error that ffmpeg reported (ENOSPC, EDQUOT, EFBIG, EIO), 0 when none.
    int GetWriteError() const { return m_nWriteError; }
    // The media time of its latest status line, seconds; negative before the first one.
    double GetReachedTime() const { return m_dReachedTime; }
    // The size its latest status line gives, in bytes; negative when it gave none.
    long long GetReportedSize() const { return m_llReportedSize; }
    // The line that best says why ffmpeg failed; empty when it said nothing useful.
    const std::string& GetFailureLine() const;

private:
    double m_dReachedTime = -1.0;
    int m_nWriteError = 0;
    long long m_llReportedSize = -1;
    std::string m_strErrorLine; // the latest line that reads like an error
    std::string m_strLastLine;  // the latest line that is not a status or detail line
};
