#include "converter/estimate_sampler.h"

#include "converter/quality_sampler.h"
#include "converter/source_part.h"
#include "platform/string_util.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <numeric>
#include <sys/wait.h>

namespace {

// The share of the first window encoded once more on its own: the difference between the two
// is what a second of the part costs, free of what an ffmpeg costs to start, fill its encoder's
// pipeline and flush it, which the real run pays once and each sample once more.
constexpr double SHORT_SHARE = 0.5;

double Sum(const std::vector<double>& values) {
    return std::accumulate(values.begin(), values.end(), 0.0);
}

} // namespace

std::vector<CSampleWindow> CEstimateSampler::PlanWindows(double dPartSeconds, double dStart) {
    if (dPartSeconds <= 0.0) {
        return {{dStart, WINDOW_SECONDS}};
    }
    if (dPartSeconds <= 2.0 * WINDOW_SECONDS) {
        return {{dStart, dPartSeconds}};
    }
    const int nWindows = dPartSeconds < 30.0 ? 1 : dPartSeconds < 60.0 ? 2 : 3;
    const double dShare = dPartSeconds / nWindows;
    std::vector<CSampleWindow> windows;
    for (int k = 0; k < nWindows; ++k) {
        windows.push_back({dStart + dShare * (k + 0.5) - WINDOW_SECONDS / 2.0, WINDOW_SECONDS});
    }
    return windows;
}

std::vector<std::string> CEstimateSampler::SampleCommand(const std::vector<std::string>& arguments,
                                                         const CSampleWindow& window,
                                                         const std::string& path) {
    std::vector<std::string> args;
    bool bSeekPlaced = false;
    for (size_t i = 0; i + 1 < arguments.size(); ++i) {
        if (i > 0 && (arguments[i] == "-ss" || arguments[i] == "-t")) {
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
    args.push_back("file:" + path);
    return args;
}

int CEstimateSampler::Estimate(const std::string& program,
                               const std::vector<std::string>& arguments, const std::string& source,
                               const std::string& extension, double dDuration,
                               const CSizeRequest& request, CFfmpegSupervisor& supervisor) {
    if (!m_folder.Create()) {
        return Fail(m_folder.GetError());
    }
    CTrim part;
    if (!CSourcePart::Read(arguments, part)) {
        part = CTrim();
    }
    const double dPartStart = static_cast<double>(part.GetStart()) / CTrim::MICROSECONDS;
    const double dPart = part.PartSeconds(dDuration);
    std::vector<CSampleWindow> windows = PlanWindows(dPart, dPartStart);
    if (!CQualitySampler::AlignToKeyframes(supervisor, source, dPartStart, windows)) {
        return ESTIMATE_STOPPED;
    }
    const std::string path = m_folder.File("estimate" + extension);
    const CSampleWindow shortWindow = {windows[0].m_dStart, windows[0].m_dLength * SHORT_SHARE};
    double dShort = 0.0;
    if (const int nResult =
            RunTimed(program, SampleCommand(arguments, shortWindow, path), supervisor, dShort);
        nResult != ESTIMATE_OK) {
        return nResult;
    }
    std::vector<double> lengths;
    std::vector<double> byteRates; // payload bytes per second of each window
    std::vector<double> timeRates; // encoding seconds per second beyond the short window
    double dPayload = 0.0;
    double dEncoding = 0.0; // the windows' time beyond the short one's
    double dTimed = 0.0;    // and the media time it was spent on
    for (const auto& window : windows) {
        double dSeconds = 0.0;
        if (const int nResult =
                RunTimed(program, SampleCommand(arguments, window, path), supervisor, dSeconds);
            nResult != ESTIMATE_OK) {
            return nResult;
        }
        std::error_code ec;
        const auto llSize = static_cast<long long>(std::filesystem::file_size(path, ec));
        std::filesystem::remove(path, ec);
        CSizeRequest sampled = request;
        sampled.m_dSeconds = window.m_dLength;
        const double dBytes =
            std::max(0.0, static_cast<double>(llSize - CSizeBudget::Overhead(sampled)));
        const double dBeyond = window.m_dLength - shortWindow.m_dLength;
        lengths.push_back(window.m_dLength);
        byteRates.push_back(dBytes / window.m_dLength);
        if (dBeyond > 0.0) {
            timeRates.push_back(std::max(0.0, dSeconds - dShort) / dBeyond);
            dEncoding += std::max(0.0, dSeconds - dShort);
            dTimed += dBeyond;
        }
        dPayload += dBytes;
    }
    const double dSampled = Sum(lengths);
    const double dLength = dPart > 0.0 ? dPart : dSampled;
    CSizeRequest whole = request;
    whole.m_dSeconds = dLength;
    const double dOverhead = static_cast<double>(CSizeBudget::Overhead(whole));
    const double dByteRate = dPayload / dSampled;
    const double dTimeRate = dTimed > 0.0 ? dEncoding / dTimed : 0.0;
    const double dStartup = std::max(0.0, dShort - dTimeRate * shortWindow.m_dLength);
    if (timeRates.empty()) {
        timeRates.push_back(dTimeRate);
    }
    const auto [lowBytes, highBytes] = std::minmax_element(byteRates.begin(), byteRates.end());
    const auto [lowTime, highTime] = std::minmax_element(timeRates.begin(), timeRates.end());
    const auto bytes = [&](double dRate) {
        return static_cast<long long>(std::llround(dOverhead + dRate * dLength));
    };
    m_estimate.m_llBytes = bytes(dByteRate);
    m_estimate.m_llBytesLow = bytes(std::min(*lowBytes, dByteRate * (1.0 - SIZE_SPREAD)));
    m_estimate.m_llBytesHigh = bytes(std::max(*highBytes, dByteRate * (1.0 + SIZE_SPREAD)));
    m_estimate.m_dSeconds = dStartup + dTimeRate * dLength;
    m_estimate.m_dSecondsLow =
        dStartup + std::min(*lowTime, dTimeRate * (1.0 - TIME_SPREAD)) * dLength;
    m_estimate.m_dSecondsHigh =
        dStartup + std::max(*highTime, dTimeRate * (1.0 + TIME_SPREAD)) * dLength;
    m_estimate.m_bHasLimit = request.m_llLimit > 0;
    m_estimate.m_bFitsAtNormalQuality =
        m_estimate.m_bHasLimit &&
        static_cast<double>(m_estimate.m_llBytesHigh) <=
            static_cast<double>(request.m_llLimit) * (1.0 - CSizeBudget::SAFETY_MARGIN);
    m_estimate.m_bOk = true;
    return ESTIMATE_OK;
}

int CEstimateSampler::RunTimed(const std::string& program,
                               const std::vector<std::string>& arguments,
                               CFfmpegSupervisor& supervisor, double& dSeconds) {
    if (supervisor.IsStopRequested()) {
        return ESTIMATE_STOPPED;
    }
    std::string lastLine;
    const auto keep = [&lastLine](size_t, const std::string& line) -> std::optional<std::string> {
        if (!line.empty()) {
            lastLine = line;
        }
        return std::nullopt;
    };
    const auto started = std::chrono::steady_clock::now();
    const std::vector<int> statuses = supervisor.RunTogether(program, {arguments}, keep);
    dSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    if (supervisor.GetStopSignal() != 0) {
        return ESTIMATE_STOPPED;
    }
    if (statuses.empty()) {
        m_error = supervisor.GetStartError();
        return ESTIMATE_FAILED;
    }
    if (!WIFEXITED(statuses[0]) || WEXITSTATUS(statuses[0]) != 0) {
        return Fail(lastLine.empty() ? "a sample's ffmpeg failed" : lastLine);
    }
    return ESTIMATE_OK;
}

int CEstimateSampler::Fail(const std::string& message) {
    m_error = {REASON_ESTIMATE_FAILED, {message}};
    return ESTIMATE_FAILED;
}
