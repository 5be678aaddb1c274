// The size and time estimate: encodes a few short windows of the source with the run's very
// command line (only the part read and the file written differ) and scales their sizes to the
// part's length with the container's overhead. The first window, lengthened, runs alone and
// timed: its run, and the rest of the part at the pace its encoder showed once steady
// (CEncodePace), scaled by how much processor time the windows took against the first's; where
// there are several, they run at once before it. Every ffmpeg runs through the run's supervisor, so
// a stop ends it at once; the samples live in a private folder that goes with the sampler. Used by
// convert's main for -estimate_only and before a run under a size limit.
#pragma once

#include "converter/ffmpeg_supervisor.h"
#include "converter/quality_plan.h"
#include "converter/sample_folder.h"
#include "converter/sample_run.h"
#include "converter/sampled_source.h"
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

    // A window: a second for the encoder to settle after the sample's fresh key frame, two
    // seconds whose frames stand for the run's, and a second more, since an encoder's last frames,
    // which nothing after them refers to, cost less (x264's lookahead gives them a higher
    // quantiser): on the street camera at 10 fps, without that second the estimate fell 14 %
    // short, with it 0.4 %.
    static constexpr double WINDOW_SECONDS = 4.0;
    static constexpr double SETTLE_SECONDS = 1.0;
    static constexpr double TAIL_SECONDS = 1.0;
    // The windows' share of the part, so that the estimate costs a small part of the
    // conversion: one window under 115 s, two under 172 s, three beyond.
    static constexpr double SAMPLED_SHARE = 0.07;
    static constexpr int MAX_WINDOWS = 3;
    // The window timed for the conversion's time: a share of the part, as long as the first
    // window at least, at most TIMED_SECONDS. A longer one sees more of the encoder at its
    // steady pace (x264 holds its threads' and its lookahead's frames before any comes out).
    static constexpr double TIMED_SHARE = 0.03;
    static constexpr double TIMED_SECONDS = 8.0;
    // The least share a window's bit rate is taken to miss the whole part's by, either way.
    static constexpr double SIZE_SPREAD = 0.10;
    static constexpr double TIME_SPREAD = 0.15;

    // The windows over dPartSeconds of the source from dStart on: as many as SAMPLED_SHARE of
    // the part holds, one at least (the whole part when it is no longer than two windows), each
    // in the middle of its share of the part; one from dStart when the length is unknown (0).
    static std::vector<CSampleWindow> PlanWindows(double dPartSeconds, double dStart);
    // The window timed: the first one, lengthened as far as the part allows.
    static CSampleWindow TimedWindow(const CSampleWindow& first, double dPartSeconds,
                                     double dStart);
    // The run's arguments made to encode window to path: its own seek and length before the
    // first input, every other argument as it is.
    static std::vector<std::string> SampleCommand(const std::vector<std::string>& arguments,
                                                  const CSampleWindow& window,
                                                  const std::string& path);

    // arguments: the run's translated ffmpeg arguments, "ffmpeg" first and its output last;
    // source: its first input; extension: the output's (".mp4"); request: the run's size
    // request for the part (its limit 0 when there is none).
    int Estimate(const std::string& program, const std::vector<std::string>& arguments,
                 const CSampledSource& source, const std::string& extension,
                 const CSizeRequest& request, CFfmpegSupervisor& supervisor);

    const CSizeEstimate& GetEstimate() const { return m_estimate; }
    const CRunReason& GetError() const { return m_error; }

private:
    struct CWindowSample {
        double m_dByteRate = 0.0; // the part's payload bytes a second, as this window has it
        double m_dCpuRate = 0.0;  // processor seconds per second of the window
    };

    // Encodes every window at once into m_windows.
    int SampleSizes(const std::string& program, const std::vector<std::string>& arguments,
                    const std::string& extension, const std::vector<CSampleWindow>& windows,
                    double dLength, CFfmpegSupervisor& supervisor);
    // Times window alone into m_dTimeRate and m_dStartup, by the status lines of its ffmpeg;
    // bSized: the sample stands for the part's size too, into m_windows.
    int SampleTime(const std::string& program, const std::vector<std::string>& arguments,
                   const std::string& extension, const CSampleWindow& window, double dLength,
                   bool bSized, CFfmpegSupervisor& supervisor);
    // What the sample in path, encoded from window with dCpuSeconds of processor time, says of
    // dLength seconds of the part under arguments; removes the sample.
    static CWindowSample Measure(const std::string& path, const CSampleWindow& window,
                                 double dLength, double dCpuSeconds,
                                 const std::vector<std::string>& arguments);
    // The estimate for dLength seconds from what the samples found.
    void Predict(const CSizeRequest& request, double dLength);
    // Runs the ffmpeg of commands at once, quietly, into run.
    int RunQuietly(const std::string& program,
                   const std::vector<std::vector<std::string>>& commands,
                   CFfmpegSupervisor& supervisor, CSampleRun& run);
    int Fail(const std::string& message);

    CSampleFolder m_folder;
    std::vector<CWindowSample> m_windows;
    double m_dTimeRate = 0.0; // wall seconds a second of the part at the timed window's pace
    double m_dStartup = 0.0;  // what the timed run cost beyond its media at that pace
    CSizeEstimate m_estimate;
    CRunReason m_error;
};
