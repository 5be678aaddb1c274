/*
 * Runs a set of ffmpeg commands together through the supervisor, collecting each child's lines
 * with their arrival times, then reduces the outcome to one end code. A stop outranks a failed
 * start, which outranks a failed child, and the lines stay available whatever the end once the
 * children were started.
 */
#include "converter/sample_run.h"

#include "converter/ffmpeg_report.h"

#include <chrono>

#include <sys/wait.h>

CSampleRun CSampleRun::Run(CFfmpegSupervisor& supervisor, const std::string& program,
                           const std::vector<std::vector<std::string>>& argumentSets) {
    CSampleRun run;
    // A stop that came earlier starts nothing, so the line lists stay empty and the time 0.
    if (supervisor.IsStopRequested()) {
        run.m_nEnd = RUN_STOPPED;
        return run;
    }
    run.m_lines.assign(argumentSets.size(), {});
    run.m_lineSeconds.assign(argumentSets.size(), {});
    const auto started = std::chrono::steady_clock::now();
    const auto since = [&started] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    };
    const auto keep = [&run, &since](size_t nChild,
                                     const std::string& line) -> std::optional<std::string> {
        // Empty lines are dropped from both lists alike, so a line and its time share an index.
        if (!line.empty() && nChild < run.m_lines.size()) {
            run.m_lines[nChild].push_back(line);
            run.m_lineSeconds[nChild].push_back(since());
        }
        return std::nullopt;
    };
    const std::vector<int> statuses = supervisor.RunTogether(program, argumentSets, keep);
    run.m_dSeconds = since();
    // Tested before the statuses, so that children ended by a stop are not reported as failed.
    if (supervisor.GetStopSignal() != 0) {
        run.m_nEnd = RUN_STOPPED;
        return run;
    }
    if (statuses.empty()) {
        run.m_nEnd = RUN_NOT_STARTED;
        return run;
    }
    // The first failure in starting order gives the message: with exit codes 0, 1, 1 it is the
    // second child's.
    for (size_t i = 0; i < statuses.size(); ++i) {
        CFfmpegReport report;
        for (const auto& line : run.m_lines[i]) {
            report.AddLine(line);
        }
        // ffmpeg 5.1 exits 0 when it could not write a sample's end (a full $TMPDIR): the sample
        // is cut short, and its size would stand for the part's.
        if (!WIFEXITED(statuses[i]) || WEXITSTATUS(statuses[i]) != 0 ||
            report.GetWriteError() != 0) {
            run.m_nEnd = RUN_FAILED;
            run.m_strFailure = report.GetFailureLine().empty() ? "a sample's ffmpeg failed"
                                                               : report.GetFailureLine();
            return run;
        }
    }
    return run;
}
