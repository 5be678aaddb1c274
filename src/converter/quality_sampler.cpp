/*
 * Encodes short windows of the source at a few crf values, measures each one's SSIM and lets
 * CQualityPlan pick the crf. Choose drives it all: it plans the windows, moves them onto
 * keyframes, has SampleWindow add each window's SSIM to a sum per crf, and averages the sums into
 * probes. Every ffmpeg batch goes through RunQuietly, which leaves its output in m_lines for
 * SampleWindow to parse. A stop or a failure at any stage ends the search at once with its own
 * result code.
 */
#include "converter/quality_sampler.h"

#include "converter/keyframe_finder.h"
#include "converter/sample_run.h"
#include "converter/source_part.h"

#include "platform/string_util.h"
#include "protocol/converter_result.h"
#include "protocol/quality_range.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <thread>

namespace {

constexpr double KEYFRAME_LEAD_SECONDS = 0.001;

// The value of the last -crf: the profile's own, where the search begins.
int ProfileCrf(const std::vector<std::string>& arguments) {
    // Stays -1 when there is no -crf, which ProbeCrfs then clamps into the range. A -crf at the
    // very end, with no value after it, is passed over.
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
                            const CSampledSource& source, const std::string& extension,
                            double dPictureShare, CFfmpegSupervisor& supervisor) {
    const auto started = std::chrono::steady_clock::now();
    // Borrowed from the caller, not owned; RunQuietly reads both, so they are set before any
    // sampling.
    m_pProgram = &program;
    m_pSupervisor = &supervisor;
    m_strExtension = extension;
    m_dPictureShare = dPictureShare;
    const CQualityRange* range = CQualityRange::FindFor(arguments);
    if (range == nullptr) {
        return Fail("the run has no crf to search");
    }
    if (!m_folder.Create()) {
        return Fail(m_folder.GetError());
    }
    const CSampleCommands commands(arguments);
    CTrim part;
    // Arguments whose part cannot be read are sampled as if the run took the whole source.
    if (!CSourcePart::Read(arguments, part)) {
        part = CTrim();
    }
    const double dPartStart = static_cast<double>(part.GetStart()) / CTrim::MICROSECONDS;
    m_windows = CQualityPlan::PlanWindows(part.PartSeconds(source.m_dDuration), dPartStart);
    if (!AlignToKeyframes(supervisor, source, dPartStart, m_windows)) {
        return SAMPLE_STOPPED;
    }
    const std::vector<int> crfs = CQualityPlan::ProbeCrfs(ProfileCrf(arguments), *range);
    // sums[i] belongs to crfs[i] and collects one SSIM per window.
    std::vector<double> sums(crfs.size(), 0.0);
    for (size_t i = 0; i < m_windows.size(); ++i) {
        if (const int nResult = SampleWindow(commands, i, crfs, sums); nResult != SAMPLE_OK) {
            return nResult;
        }
    }
    for (size_t i = 0; i < crfs.size(); ++i) {
        m_probes.push_back({crfs[i], sums[i] / static_cast<double>(m_windows.size())});
    }
    // Adding the margin to the target compares the same as subtracting it from each probe: the
    // mean must reach 0.986.
    const double dTarget = AUTO_QUALITY_TARGET_SSIM + AUTO_QUALITY_SSIM_MARGIN;
    m_nChosenCrf = CQualityPlan::ChooseCrf(m_probes, *range, dTarget);
    m_dSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    return SAMPLE_OK;
}

std::string CQualitySampler::DescribeChoice() const {
    std::vector<std::pair<int, double>> probes;
    for (const auto& probe : m_probes) {
        probes.emplace_back(probe.m_nCrf, probe.m_dSsim);
    }
    // Planned windows all have the same length, so the first one speaks for them all.
    const double dLength = m_windows.empty() ? 0.0 : m_windows.front().m_dLength;
    return CConverterResult::DescribeQualityChoice(m_nChosenCrf, probes, m_windows.size(), dLength,
                                                   m_dSeconds);
}

bool CQualitySampler::AlignToKeyframes(CFfmpegSupervisor& supervisor, const CSampledSource& source,
                                       double dPartStart, std::vector<CSampleWindow>& windows) {
    // The work holds copies and shared ownership only, never references to this call's locals, so
    // the list stays valid for as long as either side uses it.
    auto starts = std::make_shared<std::vector<double>>();
    for (const auto& window : windows) {
        starts->push_back(window.m_dStart);
    }
    // Just after the keyframe before it: the seek lands on that keyframe and drops that one
    // frame, whatever the rounding of the time. A keyframe before the part's start would take
    // the window out of the part: the window then starts where the part does, as the run does.
    const bool bDone = supervisor.RunAside([starts, source, dPartStart] {
        // When the source cannot be opened here, the planned starts stay as they are and the
        // sampling still goes ahead.
        if (CKeyframeFinder keyframes; keyframes.Open(source.m_strPath, source.m_dStart)) {
            for (auto& dStart : *starts) {
                dStart =
                    std::max(dPartStart, keyframes.FindAtOrBefore(dStart) + KEYFRAME_LEAD_SECONDS);
            }
        }
    });
    // The windows change only once the work is done; after a stop they are left untouched and the
    // caller gives up.
    for (size_t i = 0; bDone && i < windows.size(); ++i) {
        windows[i].m_dStart = (*starts)[i];
    }
    return bDone;
}

// Measures one window at every crf and adds the results to sums. An encoder that reports SSIM
// itself needs one batch of encodes; for the others a reference is made in that same batch, and a
// second batch compares each sample with it.
int CQualitySampler::SampleWindow(const CSampleCommands& commands, size_t nWindow,
                                  const std::vector<int>& crfs, std::vector<double>& sums) {
    const CSampleWindow& window = m_windows[nWindow];
    const std::string name = std::to_string(nWindow);
    const std::string reference = m_folder.File("reference-" + name + ".nut");
    const bool bReference = !commands.EncoderMeasures();
    std::vector<std::string> samples;
    std::vector<std::vector<std::string>> encodes;
    std::vector<std::vector<std::string>> measures;
    // The encodes side by side share the machine: a decoder and an encoder each that start
    // threads for all of it spend more of a short window starting them than working.
    const unsigned nTogether = static_cast<unsigned>(crfs.size()) + (bReference ? 1 : 0);
    // Three crfs and a reference make four processes to divide the threads among.
    const CSampleShare share = CSampleShare::For(std::thread::hardware_concurrency(), nTogether);
    if (bReference) {
        encodes.push_back(commands.Reference(window, reference, share));
    }
    for (const int nCrf : crfs) {
        samples.push_back(
            m_folder.File("sample-" + name + "-crf" + std::to_string(nCrf) + m_strExtension));
        encodes.push_back(commands.Encode(window, nCrf, samples.back(), share));
        if (bReference) {
            measures.push_back(CSampleCommands::Measure(samples.back(), reference));
        }
    }
    // The whole batch has to end first, since the measures read the files it writes.
    if (const int nResult = RunQuietly(encodes); nResult != SAMPLE_OK) {
        return nResult;
    }
    // Either way the lines of crfs[i]'s SSIM are m_lines[i]: its encode's, or its measure's.
    if (bReference) {
        // This batch replaces m_lines. In the first one the reference held index 0 and shifted
        // each crf's lines by one, so those must not be parsed in this case.
        if (const int nResult = RunQuietly(measures); nResult != SAMPLE_OK) {
            return nResult;
        }
    }
    for (size_t i = 0; i < crfs.size(); ++i) {
        double dSsim = -1.0;
        for (const auto& line : m_lines[i]) {
            CSampleCommands::ParseSsim(line, dSsim);
        }
        // Still negative means that no line gave a value; the search fails rather than averaging
        // in a number nobody measured.
        if (dSsim < 0.0) {
            return Fail("no SSIM was measured for the sample at " +
                        CStringUtil::FormatFixed(window.m_dStart, 1) + " s");
        }
        sums[i] += CQualityPlan::PictureSsim(dSsim, m_dPictureShare);
    }
    // A long source has several windows; each one's files go once it is measured.
    std::error_code ec;
    // Errors are ignored: the reference does not exist when the encoder measures, and a file left
    // over does not spoil the result.
    std::filesystem::remove(reference, ec);
    for (const auto& sample : samples) {
        std::filesystem::remove(sample, ec);
    }
    return SAMPLE_OK;
}

// Runs one batch and turns its end into a SAMPLE_ code. m_lines is replaced whatever the end was,
// so lines of an earlier batch never linger.
int CQualitySampler::RunQuietly(const std::vector<std::vector<std::string>>& argumentSets) {
    CSampleRun run = CSampleRun::Run(*m_pSupervisor, *m_pProgram, argumentSets);
    m_lines = std::move(run.m_lines);
    switch (run.m_nEnd) {
    case CSampleRun::RUN_STOPPED:
        return SAMPLE_STOPPED;
    case CSampleRun::RUN_NOT_STARTED:
        // A program that did not start keeps the supervisor's own reason, instead of the general
        // one that Fail sets.
        m_error = m_pSupervisor->GetStartError();
        return SAMPLE_FAILED;
    case CSampleRun::RUN_FAILED:
        return Fail(run.m_strFailure);
    default:
        return SAMPLE_OK;
    }
}

// Stores the reason and returns the code together, so that a caller can leave with a single
// return.
int CQualitySampler::Fail(const std::string& message) {
    m_error = {REASON_SAMPLES_FAILED, {message}};
    return SAMPLE_FAILED;
}
