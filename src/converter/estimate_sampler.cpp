/*
 * Predicts how large a conversion's output will be and how long it will take by encoding short
 * samples of the source. Estimate plans the windows, aligns them, runs the samples and hands what
 * they showed to Predict. Measure turns each sample into byte and processor rates in m_windows,
 * while SampleTime leaves the wall-clock pace and the fixed cost in m_dTimeRate and m_dStartup.
 * Predict reads all three, so it must come last, and it takes the first entry of m_windows as the
 * one that was timed. A stop or a failure ends the sequence early through the return codes.
 */
#include "converter/estimate_sampler.h"

#include "converter/encode_pace.h"
#include "converter/fit_commands.h"
#include "converter/quality_sampler.h"
#include "converter/sample_packets.h"
#include "converter/sample_run.h"
#include "converter/source_part.h"
#include "platform/string_util.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <numeric>

namespace {

// How often the timed window's ffmpeg writes its status line, in seconds: often enough for a
// few lines in the second or so its encoder runs at its steady pace on a fast machine.
constexpr const char* STATS_PERIOD = "0.05";

// Values must not be empty, or this divides by zero; Predict runs only after at least one window
// was measured.
double Mean(const std::vector<double>& values) {
    return std::accumulate(values.begin(), values.end(), 0.0) / static_cast<double>(values.size());
}

} // namespace

std::vector<CSampleWindow> CEstimateSampler::PlanWindows(double dPartSeconds, double dStart) {
    if (dPartSeconds <= 0.0) {
        return {{dStart, WINDOW_SECONDS}};
    }
    if (dPartSeconds <= 2.0 * WINDOW_SECONDS) {
        return {{dStart, dPartSeconds}};
    }
    // The cast rounds down, so a 20 s part gives 0 and is clamped to one window. A 120 s part
    // gives 2.1, so two windows, each in the middle of a 60 s share: they start 28 s and 88 s
    // after dStart. A share is always longer than a window here, so windows neither overlap nor
    // leave the part.
    const int nWindows =
        std::clamp(static_cast<int>(dPartSeconds * SAMPLED_SHARE / WINDOW_SECONDS), 1, MAX_WINDOWS);
    const double dShare = dPartSeconds / nWindows;
    std::vector<CSampleWindow> windows;
    for (int k = 0; k < nWindows; ++k) {
        windows.push_back({dStart + dShare * (k + 0.5) - WINDOW_SECONDS / 2.0, WINDOW_SECONDS});
    }
    return windows;
}

CSampleWindow CEstimateSampler::TimedWindow(const CSampleWindow& first, double dPartSeconds,
                                            double dStart) {
    if (dPartSeconds <= 0.0) {
        return first;
    }
    // std::clamp needs its lower bound no greater than its upper, so first must not be longer than
    // TIMED_SECONDS; the longest window PlanWindows gives, a whole part of 8 s, just meets that. A
    // 200 s part asks for 6 s, and the min below keeps the window from running past the part's
    // end.
    const double dLength = std::clamp(dPartSeconds * TIMED_SHARE, first.m_dLength, TIMED_SECONDS);
    return {first.m_dStart, std::min(dLength, dStart + dPartSeconds - first.m_dStart)};
}

std::vector<std::string> CEstimateSampler::SampleCommand(const std::vector<std::string>& arguments,
                                                         const CSampleWindow& window,
                                                         const std::string& path) {
    std::vector<std::string> args;
    bool bSeekPlaced = false;
    // Stops before the last argument, the run's own output, which path replaces. For a window of 4
    // s at 38 s, "ffmpeg -ss 10 -t 60 -i in.mp4 -c:v libx264 out.mp4" becomes "ffmpeg -ss 38.000
    // -t 4.000 -i in.mp4 -c:v libx264 file:" and the path.
    for (size_t i = 0; i + 1 < arguments.size(); ++i) {
        if (i > 0 && (arguments[i] == "-ss" || arguments[i] == "-t")) {
            // Steps over the option's value too, which would otherwise stay behind as a stray
            // argument.
            ++i;
            continue;
        }
        if (arguments[i] == "-i" && !bSeekPlaced) {
            args.insert(args.end(), {"-ss", CStringUtil::FormatFixed(window.m_dStart, 3), "-t",
                                     CStringUtil::FormatFixed(window.m_dLength, 3)});
            bSeekPlaced = true;
        }
        args.push_back(arguments[i]);
    }
    // The file: prefix makes ffmpeg take the rest as a plain path, even where it holds a colon.
    args.push_back("file:" + path);
    return args;
}

int CEstimateSampler::Estimate(const std::string& program,
                               const std::vector<std::string>& arguments,
                               const CSampledSource& source, const std::string& extension,
                               const CSizeRequest& request, CFfmpegSupervisor& supervisor) {
    if (!m_folder.Create()) {
        return Fail(m_folder.GetError());
    }
    CTrim part;
    if (!CSourcePart::Read(arguments, part)) {
        // Without a part in the arguments, an empty trim stands for the whole source, whatever
        // Read left in it.
        part = CTrim();
    }
    const double dPartStart = static_cast<double>(part.GetStart()) / CTrim::MICROSECONDS;
    const double dPart = part.PartSeconds(source.m_dDuration);
    std::vector<CSampleWindow> windows = PlanWindows(dPart, dPartStart);
    if (!CQualitySampler::AlignToKeyframes(supervisor, source, dPartStart, windows)) {
        return ESTIMATE_STOPPED;
    }
    // Taken from the first window after the alignment, so that the timed run starts where the
    // first sample does and their processor times can be compared.
    const CSampleWindow timed = TimedWindow(windows.front(), dPart, dPartStart);
    // With an unknown length the estimate covers just the timed window, which also keeps dLength
    // above 0 for the divisions in Measure.
    const double dLength = dPart > 0.0 ? dPart : timed.m_dLength;
    // Samples of an earlier call would otherwise enter Predict's means.
    m_windows.clear();
    // One window is sized and timed in one run. Several are sized all at once, so that their
    // processor times compare, and the machine is busy through their ffmpeg's start and flush
    // before the timed run.
    if (windows.size() > 1) {
        if (const int nResult =
                SampleSizes(program, arguments, extension, windows, dLength, supervisor);
            nResult != ESTIMATE_OK) {
            return nResult;
        }
    }
    if (const int nResult = SampleTime(program, arguments, extension, timed, dLength,
                                       windows.size() == 1, supervisor);
        nResult != ESTIMATE_OK) {
        return nResult;
    }
    Predict(request, dLength);
    return ESTIMATE_OK;
}

int CEstimateSampler::SampleTime(const std::string& program,
                                 const std::vector<std::string>& arguments,
                                 const std::string& extension, const CSampleWindow& window,
                                 double dLength, bool bSized, CFfmpegSupervisor& supervisor) {
    const std::string path = m_folder.File("estimate" + extension);
    std::vector<std::string> command = SampleCommand(arguments, window, path);
    // Goes right after the program name, ahead of the inputs, where ffmpeg takes its global
    // options.
    command.insert(command.begin() + 1, {"-stats", "-stats_period", STATS_PERIOD});
    CSampleRun run;
    if (const int nResult = RunQuietly(program, {command}, supervisor, run);
        nResult != ESTIMATE_OK) {
        return nResult;
    }
    if (bSized) {
        m_windows.push_back(
            Measure(path, window, dLength, supervisor.GetCpuSeconds().front(), arguments));
    } else {
        // Measure removes the sample it reads; a run made only for its time has to do so here. The
        // error code keeps a failed removal from throwing.
        std::error_code ec;
        std::filesystem::remove(path, ec);
    }
    CEncodePace pace;
    for (size_t i = 0; i < run.m_lines.front().size(); ++i) {
        pace.AddLine(run.m_lineSeconds.front()[i], run.m_lines.front()[i]);
    }
    // The window's own run, start-up and flush with it, and the rest of the part at the steady
    // pace; where no steady pace showed, the window's run as it came.
    const double dSecondsPerFrame = pace.SecondsPerFrame();
    const auto llFrames = pace.GetFrames();
    if (dSecondsPerFrame > 0.0 && llFrames > 0) {
        // At 0.01 s a frame, 100 frames in a 4 s window make 0.25 wall seconds per second of
        // media. If the run took 1.6 s, 1.0 s of it is pace and 0.6 s is start-up and flush, which
        // Predict adds once instead of scaling it with the length.
        m_dTimeRate = dSecondsPerFrame * static_cast<double>(llFrames) / window.m_dLength;
        m_dStartup = std::max(0.0, run.m_dSeconds - m_dTimeRate * window.m_dLength);
    } else {
        m_dTimeRate = run.m_dSeconds / window.m_dLength;
        m_dStartup = 0.0;
    }
    return ESTIMATE_OK;
}

int CEstimateSampler::SampleSizes(const std::string& program,
                                  const std::vector<std::string>& arguments,
                                  const std::string& extension,
                                  const std::vector<CSampleWindow>& windows, double dLength,
                                  CFfmpegSupervisor& supervisor) {
    std::vector<std::vector<std::string>> commands;
    std::vector<std::string> paths;
    for (size_t k = 0; k < windows.size(); ++k) {
        // The runs go on at the same time, so each needs a file of its own. Paths, commands and
        // processor times share the windows' order, and the loop after the run pairs them by
        // index.
        paths.push_back(m_folder.File("estimate-" + std::to_string(k) + extension));
        commands.push_back(SampleCommand(arguments, windows[k], paths.back()));
    }
    CSampleRun run;
    if (const int nResult = RunQuietly(program, commands, supervisor, run);
        nResult != ESTIMATE_OK) {
        return nResult;
    }
    for (size_t k = 0; k < windows.size(); ++k) {
        m_windows.push_back(
            Measure(paths[k], windows[k], dLength, supervisor.GetCpuSeconds()[k], arguments));
    }
    return ESTIMATE_OK;
}

CEstimateSampler::CWindowSample
CEstimateSampler::Measure(const std::string& path, const CSampleWindow& window, double dLength,
                          double dCpuSeconds, const std::vector<std::string>& arguments) {
    // A window that is the whole part stands for itself, every frame as it came.
    const bool bWhole = window.m_dLength >= dLength;
    CSamplePackets packets;
    // Limits the measured frames to those between settling and the tail: from second 1 to second 3
    // of a 4 s window.
    packets.Read(path, bWhole ? 0.0 : SETTLE_SECONDS,
                 bWhole ? window.m_dLength : window.m_dLength - TAIL_SECONDS);
    std::error_code ec;
    std::filesystem::remove(path, ec);
    // The run has a key frame every nKeyframeDistance frames (an encoder whose distance is not
    // known: one a window), each about as large as the sample's first; its other frames cost
    // what the sample's do between settling and the tail.
    const int nKeyframeDistance = CFitCommands(arguments).KeyframeDistance();
    const double dFrames = static_cast<double>(packets.GetFrames()) / window.m_dLength;
    // At least one frame, so that a sample in which no frames were found still counts one key
    // frame.
    const double dPartFrames = std::max(1.0, dFrames * dLength);
    const double dDistance = nKeyframeDistance > 0
                                 ? static_cast<double>(nKeyframeDistance)
                                 : static_cast<double>(std::max(1LL, packets.GetFrames()));
    // Rounded up because a part begins with a key frame, and capped since there cannot be more key
    // frames than frames. At 25 frames a second, 100 s with a distance of 250 give 2500 frames: 10
    // key frames and 2490 others.
    const double dKeyframes = std::min(dPartFrames, std::ceil(dPartFrames / dDistance));
    const double dVideo = dKeyframes * static_cast<double>(packets.GetFirstFrameBytes()) +
                          (dPartFrames - dKeyframes) * packets.GetMeasuredFrameBytes();
    const double dOther =
        static_cast<double>(packets.GetOtherStreamBytes()) / window.m_dLength * dLength;
    // The byte rate is spread over the part's length, as Predict multiplies it by dLength again;
    // the processor rate is per second of the window itself.
    return {(dVideo + dOther) / dLength, dCpuSeconds / window.m_dLength};
}

void CEstimateSampler::Predict(const CSizeRequest& request, double dLength) {
    std::vector<double> byteRates; // payload bytes per second of the part, by each window
    std::vector<double> cpuRates;
    for (const auto& window : m_windows) {
        byteRates.push_back(window.m_dByteRate);
        cpuRates.push_back(window.m_dCpuRate);
    }
    // The overhead has to be that of an output of dLength seconds, so the copy carries that length
    // in place of the request's own.
    CSizeRequest whole = request;
    whole.m_dSeconds = dLength;
    const double dOverhead = static_cast<double>(CSizeBudget::Overhead(whole));
    const double dByteRate = Mean(byteRates);
    const auto [lowBytes, highBytes] = std::minmax_element(byteRates.begin(), byteRates.end());
    const auto bytes = [&](double dRate) {
        return static_cast<long long>(std::llround(dOverhead + dRate * dLength));
    };
    m_estimate.m_llBytes = bytes(dByteRate);
    // The range reaches to the extreme windows, but never closer to the mean than SIZE_SPREAD.
    // Rates of 100, 130 and 100 have the mean 110, so the low end uses 99 and the high end 130.
    m_estimate.m_llBytesLow = bytes(std::min(*lowBytes, dByteRate * (1.0 - SIZE_SPREAD)));
    m_estimate.m_llBytesHigh = bytes(std::max(*highBytes, dByteRate * (1.0 + SIZE_SPREAD)));

    // The timed window stands for the part as far as its work does: the windows' processor time
    // per second tells how much harder the rest of the part is to encode.
    const double dCpuRate = Mean(cpuRates);
    // The front entry is the window that was timed. Processor rates of 2, 3 and 4 have the mean 3,
    // so the pace is scaled by 1.5, and the low and high shares are 2/3 and 4/3. With a single
    // window the scale is 1 and TIME_SPREAD alone sets the range.
    const double dScale = cpuRates.front() > 0.0 ? dCpuRate / cpuRates.front() : 1.0;
    const auto [lowCpu, highCpu] = std::minmax_element(cpuRates.begin(), cpuRates.end());
    const double dTimeRate = m_dTimeRate * dScale;
    const double dLowShare = dCpuRate > 0.0 ? *lowCpu / dCpuRate : 1.0;
    const double dHighShare = dCpuRate > 0.0 ? *highCpu / dCpuRate : 1.0;
    m_estimate.m_dSeconds = m_dStartup + dTimeRate * dLength;
    m_estimate.m_dSecondsLow =
        m_dStartup + dTimeRate * std::min(dLowShare, 1.0 - TIME_SPREAD) * dLength;
    m_estimate.m_dSecondsHigh =
        m_dStartup + dTimeRate * std::max(dHighShare, 1.0 + TIME_SPREAD) * dLength;

    m_estimate.m_bHasLimit = request.m_llLimit > 0;
    // Judged by the high end of the size range and with the safety margin taken off the limit, so
    // a middle estimate just under the limit does not count as fitting.
    m_estimate.m_bFitsAtNormalQuality =
        m_estimate.m_bHasLimit &&
        static_cast<double>(m_estimate.m_llBytesHigh) <=
            static_cast<double>(request.m_llLimit) * (1.0 - CSizeBudget::SAFETY_MARGIN);
    m_estimate.m_bOk = true;
}

int CEstimateSampler::RunQuietly(const std::string& program,
                                 const std::vector<std::vector<std::string>>& commands,
                                 CFfmpegSupervisor& supervisor, CSampleRun& run) {
    run = CSampleRun::Run(supervisor, program, commands);
    switch (run.m_nEnd) {
    case CSampleRun::RUN_STOPPED:
        return ESTIMATE_STOPPED;
    case CSampleRun::RUN_NOT_STARTED:
        // The supervisor's reason is passed on as it is; Fail would replace it with
        // REASON_ESTIMATE_FAILED. A stop sets no error, as its return code says enough.
        m_error = supervisor.GetStartError();
        return ESTIMATE_FAILED;
    case CSampleRun::RUN_FAILED:
        return Fail(run.m_strFailure);
    default:
        return ESTIMATE_OK;
    }
}

// Returns the failure code so that a caller can record the message and leave in one statement.
int CEstimateSampler::Fail(const std::string& message) {
    m_error = {REASON_ESTIMATE_FAILED, {message}};
    return ESTIMATE_FAILED;
}
