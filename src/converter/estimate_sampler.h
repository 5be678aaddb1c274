// The size and time estimate: encodes a few short windows of the source with the run's very
// command line (only the part read and the file written differ), then scales their sizes to the
// part's length with the container's overhead, and their encode time, less what starting an
// ffmpeg costs, to the part's length. Every ffmpeg runs through the run's supervisor, so a stop
// ends it at once; the samples live in a private folder that goes with the sampler. Used by
// convert's main for -estimate_only and before a run under a size limit.
#pragma once

#include "converter/ffmpeg_supervisor.h"
#include "converter/quality_plan.h"
#include "converter/sample_folder.h"
#include "protocol/run_reason.h"
#include "protocol/size_budget.h"
#include "protocol/size_estimate.h"

#include <string>
#include <vector>

class CEstimateSampler {
public:
    static constexpr int ESTIMATE_OK = 0;
    static constexpr int ESTIMATE_FAILED = -1;  // GetError() says why
    static constexpr int ESTIMATE_STOPPED = -2; // the supervisor's stop signal came

    static constexpr double WINDOW_SECONDS = 2.0;
    // The least share a window's bit rate is taken to miss the whole part's by, either way.
    static constexpr double SIZE_SPREAD = 0.10;
    static constexpr double TIME_SPREAD = 0.15;

    // The windows over dPartSeconds of the source from dStart on: one for a part under 30 s (the
    // whole part when it is no longer than two windows), two under a minute, three beyond, each
    // in the middle of its share of the part; one from dStart when the length is unknown (0).
    static std::vector<CSampleWindow> PlanWindows(double dPartSeconds, double dStart);
    // The run's arguments made to encode window to path: its own seek and length before the
    // first input, every other argument as it is.
    static std::vector<std::string> SampleCommand(const std::vector<std::string>& arguments,
                                                  const CSampleWindow& window,
                                                  const std::string& path);

    // arguments: the run's translated ffmpeg arguments, "ffmpeg" first and its output last;
    // source: its first input; extension: the output's (".mp4"); dDuration: the source's
    // playing time (0 unknown); request: the run's size request for the part (its limit 0 when
    // there is none).
    int Estimate(const std::string& program, const std::vector<std::string>& arguments,
                 const std::string& source, const std::string& extension, double dDuration,
                 const CSizeRequest& request, CFfmpegSupervisor& supervisor);

    const CSizeEstimate& GetEstimate() const { return m_estimate; }
    const CRunReason& GetError() const { return m_error; }

private:
    // Runs one ffmpeg quietly; its wall time in dSeconds.
    int RunTimed(const std::string& program, const std::vector<std::string>& arguments,
                 CFfmpegSupervisor& supervisor, double& dSeconds);
    int Fail(const std::string& message);

    CSampleFolder m_folder;
    CSizeEstimate m_estimate;
    CRunReason m_error;
};
