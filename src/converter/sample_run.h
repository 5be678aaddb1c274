// Several sample encodes or measures run together, quietly: their output is kept, not passed
// on, and how they ended is told in one word. Used by CQualitySampler and CEstimateSampler.
#pragma once

#include "converter/ffmpeg_supervisor.h"

#include <string>
#include <vector>

struct CSampleRun {
    static constexpr int RUN_OK = 0;
    static constexpr int RUN_STOPPED = 1;     // the supervisor's stop signal came
    static constexpr int RUN_NOT_STARTED = 2; // the supervisor's GetStartError() says why
    static constexpr int RUN_FAILED = 3;      // m_strFailure says why

    int m_nEnd = RUN_OK;
    std::string m_strFailure;                       // the failed ffmpeg's last line
    std::vector<std::vector<std::string>> m_lines;  // each ffmpeg's lines, in the order started
    std::vector<std::vector<double>> m_lineSeconds; // when each of those came, after the start
    double m_dSeconds = 0.0;                        // from the start to the last one's end

    static CSampleRun Run(CFfmpegSupervisor& supervisor, const std::string& program,
                          const std::vector<std::vector<std::string>>& argumentSets);
};
