#include "converter/quality_sampler.h"

#include "engine/converter_result.h"
#include "engine/quality_range.h"

#include "platform/string_util.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sys/wait.h>

namespace {

// The value of the last -crf: the profile's own, where the search begins.
int ProfileCrf(const std::vector<std::string>& arguments) {
    int nCrf = -1;
    for (size_t i = 0; i + 1 < arguments.size(); ++i) {
        if (arguments[i] == "-crf") {
            nCrf = std::atoi(arguments[i + 1].c_str());
        }
    }
    return nCrf;
}

} // namespace

int CQualitySampler::Choose(const std::string& program, const std::vector<std::string>& arguments,
                            const std::string& extension, double dDuration,
                            CFfmpegSupervisor& supervisor) {
    const auto started = std::chrono::steady_clock::now();
    m_pProgram = &program;
    m_pSupervisor = &supervisor;
    m_strExtension = extension;
    const CQualityRange* range = CQualityRange::FindFor(arguments);
    if (range == nullptr) {
        return Fail("the run has no crf to search");
    }
    if (!m_folder.Create()) {
        return Fail(m_folder.GetError());
    }
    const CSampleCommands commands(arguments);
    m_windows = CQualityPlan::PlanWindows(dDuration);
    for (size_t i = 0; i < m_windows.size(); ++i) {
        m_references.push_back(m_folder.File("reference-" + std::to_string(i) + ".nut"));
        if (const int nResult = RunQuietly(commands.Reference(m_windows[i], m_references.back()));
            nResult != SAMPLE_OK) {
            return nResult;
        }
    }
    const double dTarget = AUTO_QUALITY_TARGET_SSIM + AUTO_QUALITY_SSIM_MARGIN;
    const int nProfileCrf = ProfileCrf(arguments);
    for (int nCrf = CQualityPlan::NextCrf(m_probes, nProfileCrf, *range, dTarget); nCrf >= 0;
         nCrf = CQualityPlan::NextCrf(m_probes, nProfileCrf, *range, dTarget)) {
        double dSsim = 0.0;
        if (const int nResult = Probe(commands, nCrf, dSsim); nResult != SAMPLE_OK) {
            return nResult;
        }
        m_probes.push_back({nCrf, dSsim});
    }
    m_nChosenCrf = CQualityPlan::ChooseCrf(m_probes, *range, dTarget);
    m_dSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    return SAMPLE_OK;
}

std::string CQualitySampler::DescribeChoice() const {
    std::vector<std::pair<int, double>> probes;
    for (const auto& probe : m_probes) {
        probes.emplace_back(probe.m_nCrf, probe.m_dSsim);
    }
    const double dLength = m_windows.empty() ? 0.0 : m_windows.front().m_dLength;
    return CConverterResult::FormatQualityLine(m_nChosenCrf, probes, m_windows.size(), dLength,
                                               m_dSeconds);
}

int CQualitySampler::Probe(const CSampleCommands& commands, int nCrf, double& dSsim) {
    double dSum = 0.0;
    for (size_t i = 0; i < m_references.size(); ++i) {
        const std::string sample = m_folder.File("sample-" + std::to_string(i) + "-crf" +
                                                 std::to_string(nCrf) + m_strExtension);
        if (const int nResult = RunQuietly(commands.Encode(m_references[i], nCrf, sample));
            nResult != SAMPLE_OK) {
            return nResult;
        }
        if (const int nResult = RunQuietly(CSampleCommands::Measure(sample, m_references[i]));
            nResult != SAMPLE_OK) {
            return nResult;
        }
        double dValue = -1.0;
        for (const auto& line : m_lines) {
            CSampleCommands::ParseSsim(line, dValue);
        }
        if (dValue < 0.0) {
            return Fail("no SSIM was measured for the sample at " +
                        CStringUtil::FormatFixed(m_windows[i].m_dStart, 1) + " s");
        }
        dSum += dValue;
        std::error_code ec;
        std::filesystem::remove(sample, ec);
    }
    dSsim = dSum / static_cast<double>(m_references.size());
    return SAMPLE_OK;
}

int CQualitySampler::RunQuietly(const std::vector<std::string>& arguments) {
    if (m_pSupervisor->IsStopRequested()) {
        return SAMPLE_STOPPED;
    }
    m_lines.clear();
    const auto keep = [this](const std::string& line) -> std::optional<std::string> {
        if (!line.empty()) {
            m_lines.push_back(line);
        }
        return std::nullopt;
    };
    const int nStatus = m_pSupervisor->Run(*m_pProgram, arguments, -1, keep);
    if (m_pSupervisor->GetStopSignal() != 0) {
        return SAMPLE_STOPPED;
    }
    if (nStatus == CFfmpegSupervisor::NOT_STARTED) {
        return Fail("ffmpeg could not be started");
    }
    if (!WIFEXITED(nStatus) || WEXITSTATUS(nStatus) != 0) {
        return Fail(m_lines.empty() ? "a sample's ffmpeg failed" : m_lines.back());
    }
    return SAMPLE_OK;
}

int CQualitySampler::Fail(const std::string& message) {
    m_strError = message;
    return SAMPLE_FAILED;
}
