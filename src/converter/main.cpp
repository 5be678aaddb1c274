// convert: the engine's converter program. Reads the older option dialect, runs the installed
// ffmpeg with the translated options and keeps the output whole.
#include "converter/convert_options.h"
#include "converter/estimate_sampler.h"
#include "converter/ffmpeg_report.h"
#include "converter/ffmpeg_supervisor.h"
#include "converter/ffmpeg_version.h"
#include "converter/fit_commands.h"
#include "converter/input_guard.h"
#include "converter/option_translator.h"
#include "converter/output_verifier.h"
#include "converter/partial_file_sweeper.h"
#include "converter/pass_progress.h"
#include "converter/quality_sampler.h"
#include "converter/result_channel.h"
#include "converter/sample_folder.h"
#include "converter/source_part.h"
#include "converter/temporary_output.h"
#include "media/version_report.h"
#include "platform/file_util.h"
#include "platform/terminal_text.h"
#include "protocol/converter_prefix.h"
#include "protocol/converter_result.h"
#include "protocol/quality_range.h"
#include "protocol/size_budget.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int EXIT_BAD_ARGUMENTS = 2;

// Tests set this to have the temporary file named, as on file systems without unnamed files;
// "claim" has it published by a claim, as where there are neither links nor rename flags.
constexpr const char* NAMED_TEMPORARY_VARIABLE = "BRIMVALE_NAMED_TEMPORARY";

CTemporaryOutput::Form TemporaryForm() {
    const char* named = getenv(NAMED_TEMPORARY_VARIABLE);
    if (named == nullptr || *named == '\0') {
        return CTemporaryOutput::FORM_ANY;
    }
    return std::string(named) == "claim" ? CTemporaryOutput::FORM_CLAIMING
                                         : CTemporaryOutput::FORM_NAMED;
}

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

CConvertEnd Failed(CRunReason reason) {
    return CConvertEnd::NotDone(std::move(reason), CFfmpegSupervisor::EXIT_FAILED);
}

// No reason when the output can be written where it is asked for; else why not.
CRunReason CheckDestination(const std::string& outputPath) {
    const std::string folder = CFileUtil::GetFileDirectory(outputPath);
    const std::string shown = folder.empty() ? "." : folder;
    if (!CFileUtil::GetIsDirectoryExist(shown)) {
        return {REASON_OUTPUT_FOLDER_MISSING, {shown}};
    }
    const long nLimit = pathconf(shown.c_str(), _PC_NAME_MAX);
    const size_t nMaxName = nLimit > 0 ? static_cast<size_t>(nLimit) : NAME_MAX;
    const size_t nName = std::filesystem::path(outputPath).filename().string().size();
    if (nName > nMaxName) {
        return {REASON_OUTPUT_NAME_TOO_LONG,
                {std::to_string(nName), std::to_string(nMaxName), shown}};
    }
    return {};
}

// The checks of the input, aside from the main thread since reading a source may block.
// False after a stop.
bool GuardInput(CFfmpegSupervisor& supervisor, COptionTranslator& translator, CRunReason& refusal) {
    const auto guard = std::make_shared<CInputGuard>();
    const auto result = std::make_shared<int>(CInputGuard::INPUT_OK);
    const std::vector<std::string> inputs = translator.GetInputPaths();
    const std::string output = translator.GetOutputPath();
    if (!supervisor.RunAside(
            [guard, result, inputs, output] { *result = guard->Check(inputs, output); })) {
        return false;
    }
    if (*result != CInputGuard::INPUT_OK) {
        refusal = guard->GetError();
    }
    for (const size_t nInput : guard->GetSequenceNamedInputs()) {
        translator.ReadInputLiterally(nInput);
    }
    return true;
}

// What the source holds, read aside; false after a stop.
bool ReadSource(CFfmpegSupervisor& supervisor, const std::string& input, CMediaSummary& source) {
    const auto summary = std::make_shared<CMediaSummary>();
    if (!supervisor.RunAside(
            [summary, input] { COutputVerifier::ReadSummary(input, true, *summary); })) {
        return false;
    }
    source = *summary;
    return true;
}

// Automatic quality before the main run: sets the chosen crf, or keeps the profile's when the
// samples could not be made. False after a stop.
bool ChooseQuality(const std::string& program, COptionTranslator& translator,
                   const CSampledSource& source, CFfmpegSupervisor& supervisor,
                   CResultChannel& channel) {
    CQualitySampler sampler;
    const std::string extension =
        std::filesystem::path(translator.GetOutputPath()).extension().string();
    const int nResult = sampler.Choose(program, translator.GetArguments(), source, extension,
                                       translator.PictureShare(), supervisor);
    if (nResult == CQualitySampler::SAMPLE_STOPPED) {
        return false;
    }
    if (nResult != CQualitySampler::SAMPLE_OK) {
        channel.QualityKept(sampler.GetError());
        return true;
    }
    translator.SetCrf(sampler.GetChosenCrf());
    channel.QualityChose(sampler.GetChosenCrf(), sampler.DescribeChoice());
    return true;
}

// The end of a run whose ffmpeg failed or was stopped; nothing when it exited 0 with its file
// written.
std::optional<CConvertEnd> CheckExit(int nStatus, CFfmpegSupervisor& supervisor,
                                     const CFfmpegReport& report, const std::string& outputPath) {
    const std::string folder = CFileUtil::GetFileDirectory(outputPath);
    if (nStatus == CFfmpegSupervisor::NOT_STARTED) {
        return CConvertEnd::NotDone(supervisor.GetStartError(), CFfmpegSupervisor::EXIT_NOT_FOUND);
    }
    if (supervisor.GetStopSignal() != 0) {
        return CConvertEnd::Stopped(supervisor.GetStopSignal());
    }
    if (WIFSIGNALED(nStatus)) {
        return CConvertEnd::NotDone(
            {REASON_FFMPEG_SIGNALLED, {CConverterResult::DescribeSignal(WTERMSIG(nStatus))}},
            CFfmpegSupervisor::EXIT_SIGNAL_BASE + WTERMSIG(nStatus));
    }
    const int nExit = WEXITSTATUS(nStatus);
    if (report.GetWriteError() != 0) {
        return CConvertEnd::NotDone(
            CTemporaryOutput::DescribeWriteError(report.GetWriteError(), folder),
            nExit != 0 ? nExit : CFfmpegSupervisor::EXIT_FAILED);
    }
    if (nExit != 0) {
        return CConvertEnd::NotDone(
            report.GetFailureLine().empty()
                ? CRunReason{REASON_FFMPEG_EXIT_STATUS, {std::to_string(nExit)}}
                : CRunReason{REASON_FFMPEG_FAILED, {report.GetFailureLine()}},
            nExit);
    }
    return std::nullopt;
}

// The checks of a finished output: ffmpeg ended well and the file holds what was promised.
// Nothing when it passed, with nVerified saying whether the source ended early.
std::optional<CConvertEnd> CheckOutput(int nStatus, CFfmpegSupervisor& supervisor,
                                       const CFfmpegReport& report, const CExpectedOutput& expected,
                                       const std::string& outputPath, CTemporaryOutput& output,
                                       COutputVerifier& verifier, int& nVerified) {
    if (auto failed = CheckExit(nStatus, supervisor, report, outputPath)) {
        return failed;
    }
    const long long llReported = report.GetReportedSize();
    // ffmpeg rounds its figure to a kibibyte.
    if (llReported > 0 && output.GetSize() + 1024 < llReported) {
        return Failed({REASON_OUTPUT_INCOMPLETE,
                       {std::to_string(output.GetSize()), std::to_string(llReported)}});
    }
    nVerified = verifier.Verify(output.GetWritePath(), expected, report.GetReachedTime());
    if (nVerified == COutputVerifier::VERIFY_FAILED) {
        return Failed({REASON_OUTPUT_UNUSABLE, {verifier.GetError()}});
    }
    if (nVerified == COutputVerifier::VERIFY_TRACK_MISSING) {
        return Failed({REASON_OUTPUT_TRACK_MISSING,
                       {std::to_string(verifier.GetTracksFound()),
                        std::to_string(verifier.GetTracksAsked()), verifier.GetMissingKind()}});
    }
    return std::nullopt;
}

// A checked output published: the one point where a stop still wins, then the link.
CConvertEnd Publish(CFfmpegSupervisor& supervisor, const COptionTranslator& translator,
                    CTemporaryOutput& output, const COutputVerifier& verifier, int nVerified,
                    CResultChannel& channel) {
    // Up to here a stop wins; from here on the run is done.
    if (supervisor.IsStopRequested()) {
        return CConvertEnd::Stopped(supervisor.GetStopSignal());
    }
    std::string published;
    if (output.Publish(translator.GetOutputPath(), translator.GetRenamePostfix(), published) !=
        CTemporaryOutput::OUTPUT_OK) {
        return Failed(output.GetError());
    }
    if (nVerified == COutputVerifier::VERIFY_SOURCE_ENDED_EARLY) {
        channel.ShortSource(verifier.GetReachedTime(), verifier.GetExpectedTime());
    }
    return CConvertEnd::Done(published);
}

// One ffmpeg run of arguments, its lines passed on with the output's name for the file it
// writes and its status times moved into the run's share by progress.
int RunPass(const std::string& program, const std::vector<std::string>& arguments,
            CFfmpegSupervisor& supervisor, const COptionTranslator& translator,
            const CTemporaryOutput& output, const CPassProgress& progress, CFfmpegReport& report) {
    // ffmpeg's words name the file it writes; people know it by the output's name.
    const auto filter = [&](const std::string& line) {
        std::string text = ReplaceAll(line, output.GetWritePath(), translator.GetOutputPath());
        report.AddLine(text);
        return CTerminalText::Escape(progress.Rewrite(text));
    };
    return supervisor.Run(program, arguments, output.GetInheritedFd(), filter);
}

// The limit of -max_size in bytes; 0 without one (main has refused a malformed one).
long long SizeLimit(const COptionTranslator& translator) {
    long long llLimit = 0;
    std::string error;
    if (translator.HasOption("-max_size")) {
        CSizeBudget::ParseSize(translator.GetOptionValue("-max_size"), llLimit, error);
    }
    return llLimit;
}

// The run under a size limit: the bit rates from the limit, a first pass where the encoder
// has a second one, the output's pass, and once more at a bit rate lowered by the overshoot
// when the output came out over the limit. Nothing over the limit is published; the passes'
// logs live in a private folder that goes when this returns.
CConvertEnd ConvertToFit(const std::string& program, const COptionTranslator& translator,
                         const CExpectedOutput& expected, double dSeconds,
                         CFfmpegSupervisor& supervisor, CTemporaryOutput& output,
                         CResultChannel& channel) {
    const long long llLimit = SizeLimit(translator);
    const CFitCommands commands(translator.GetArguments());
    const int nAudioTracks = expected.m_bAudio ? std::max(1, expected.m_nAudioTracks) : 0;
    const CSizeRequest request = commands.Request(llLimit, dSeconds, nAudioTracks);
    const bool bVideo = request.m_bVideo;
    channel.SizePasses(2, llLimit);
    long long llRate = bVideo ? CSizeBudget::VideoBitRate(request)
                              : CSizeBudget::AudioBitRate(request, request.m_llAudioBitRate);
    const long long llFloor = bVideo ? 1 : CSizeBudget::FindAudioFloor(request.m_strAudioCodec);
    const std::string limitText = CSizeBudget::FormatSize(llLimit);
    if (llRate < llFloor) {
        return Failed({REASON_OVER_SIZE_LIMIT,
                       {CSizeBudget::FormatSize(CSizeBudget::MinimumLimit(request)), limitText}});
    }
    CSampleFolder folder;
    if (!folder.Create()) {
        return Failed({REASON_OTHER, {folder.GetError()}});
    }
    const std::string logPrefix = folder.File("pass");
    const bool bTwoPasses = bVideo && commands.HasTwoPasses();
    const double dFirstShare = bTwoPasses ? CFitCommands::FIRST_PASS_SHARE : 0.0;
    if (bTwoPasses) {
        CFfmpegReport report;
        const int nStatus =
            RunPass(program, commands.FirstPass(llRate, logPrefix), supervisor, translator, output,
                    CPassProgress(dSeconds, 0.0, dFirstShare), report);
        if (auto failed = CheckExit(nStatus, supervisor, report, translator.GetOutputPath())) {
            return *failed;
        }
    }
    // The sound and the container's overhead stay as they are when the picture's rate changes.
    const double dFixedBytes =
        bVideo ? static_cast<double>(CSizeBudget::Overhead(request)) +
                     static_cast<double>(request.m_llAudioBitRate) * dSeconds / 8.0
               : static_cast<double>(CSizeBudget::Overhead(request));
    const double dTarget = static_cast<double>(llLimit) * (1.0 - CSizeBudget::SAFETY_MARGIN);
    long long llSize = 0;
    for (int nAttempt = 0; nAttempt < 2; ++nAttempt) {
        CFfmpegReport report;
        // A second attempt holds the bar near its end rather than taking it back.
        const CPassProgress progress = nAttempt == 0 ? CPassProgress(dSeconds, dFirstShare, 1.0)
                                                     : CPassProgress(dSeconds, 1.0, 1.0);
        const int nStatus = RunPass(
            program, bVideo ? commands.FinalPass(llRate, logPrefix) : commands.SoundPass(llRate),
            supervisor, translator, output, progress, report);
        COutputVerifier verifier;
        int nVerified = COutputVerifier::VERIFY_OK;
        if (auto failed = CheckOutput(nStatus, supervisor, report, expected,
                                      translator.GetOutputPath(), output, verifier, nVerified)) {
            return *failed;
        }
        llSize = output.GetSize();
        if (llSize <= llLimit) {
            return Publish(supervisor, translator, output, verifier, nVerified, channel);
        }
        if (nAttempt == 0) {
            const double dScale =
                std::max(0.1, (dTarget - dFixedBytes) /
                                  std::max(1.0, static_cast<double>(llSize) - dFixedBytes));
            llRate = static_cast<long long>(static_cast<double>(llRate) * dScale);
            CResultChannel::Say("the output came out at " + CSizeBudget::FormatSize(llSize) +
                                ", over the " + limitText + " limit; encoding it again at " +
                                std::to_string(llRate / 1000) + " kbit/s");
        }
    }
    return Failed({REASON_OVER_SIZE_LIMIT, {CSizeBudget::FormatSize(llSize), limitText}});
}

// The size and time the run's own command line is expected to take, from samples; false after
// a stop.
bool EstimateRun(const std::string& program, const COptionTranslator& translator,
                 const CExpectedOutput& expected, const CSampledSource& source,
                 CFfmpegSupervisor& supervisor, CEstimateSampler& sampler, int& nResult) {
    const CFitCommands commands(translator.GetArguments());
    CTrim part;
    if (!CSourcePart::Read(translator.GetArguments(), part)) {
        part = CTrim();
    }
    const int nAudioTracks = expected.m_bAudio ? std::max(1, expected.m_nAudioTracks) : 0;
    const CSizeRequest request =
        commands.Request(SizeLimit(translator), part.PartSeconds(source.m_dDuration), nAudioTracks);
    const std::string extension =
        std::filesystem::path(translator.GetOutputPath()).extension().string();
    nResult = sampler.Estimate(program, translator.GetArguments(), source, extension, request,
                               supervisor);
    return nResult != CEstimateSampler::ESTIMATE_STOPPED;
}

// What the samples found, as the run will go: a limit that the normal quality misses costs the
// passes' time.
CSizeEstimate RunEstimate(const CEstimateSampler& sampler, const COptionTranslator& translator) {
    CSizeEstimate estimate = sampler.GetEstimate();
    if (estimate.m_bHasLimit && !estimate.m_bFitsAtNormalQuality) {
        const double dScale = CFitCommands(translator.GetArguments()).PassesTimeFactor();
        estimate.m_dSeconds *= dScale;
        estimate.m_dSecondsLow *= dScale;
        estimate.m_dSecondsHigh *= dScale;
    }
    return estimate;
}

// The run's estimate alone: said, with nothing written.
CConvertEnd EstimateOnly(const std::string& program, const COptionTranslator& translator,
                         const CExpectedOutput& expected, const CSampledSource& source,
                         CFfmpegSupervisor& supervisor, CResultChannel& channel) {
    CEstimateSampler sampler;
    int nResult = CEstimateSampler::ESTIMATE_OK;
    if (!EstimateRun(program, translator, expected, source, supervisor, sampler, nResult)) {
        return CConvertEnd::Stopped(supervisor.GetStopSignal());
    }
    if (nResult != CEstimateSampler::ESTIMATE_OK) {
        return Failed(sampler.GetError());
    }
    channel.Estimate(RunEstimate(sampler, translator));
    return CConvertEnd::Estimated();
}

// The run from the checks of its input to its end; what it leaves is gone when this returns,
// before the outcome is said.
CConvertEnd Convert(COptionTranslator& translator, CFfmpegSupervisor& supervisor,
                    CResultChannel& channel) {
    CRunReason refusal;
    if (!GuardInput(supervisor, translator, refusal)) {
        return CConvertEnd::Stopped(supervisor.GetStopSignal());
    }
    if (refusal.IsSet()) {
        return Failed(refusal);
    }
    if (CRunReason destination = CheckDestination(translator.GetOutputPath());
        destination.IsSet()) {
        return Failed(destination);
    }
    const std::string program = CFfmpegSupervisor::FindFfmpeg();
    if (program.empty()) {
        return CConvertEnd::NotDone({REASON_FFMPEG_NOT_FOUND, {}},
                                    CFfmpegSupervisor::EXIT_NOT_FOUND);
    }
    CPartialFileSweeper::RemoveStale(translator.GetOutputPath(), translator.GetRenamePostfix());

    CMediaSummary source;
    if (!ReadSource(supervisor, translator.GetInputPaths().front(), source)) {
        return CConvertEnd::Stopped(supervisor.GetStopSignal());
    }
    const CExpectedOutput expected = COutputVerifier::Expect(translator, source);
    const CSampledSource sampled{translator.GetInputPaths().front(), source.m_dDuration,
                                 source.m_dStart};
    // A size limit sets the picture's bit rate itself: a quality chosen from samples would go
    // unused.
    if (translator.HasOption("-auto_quality") && !translator.HasOption("-max_size") &&
        !ChooseQuality(program, translator, sampled, supervisor, channel)) {
        return CConvertEnd::Stopped(supervisor.GetStopSignal());
    }

    if (translator.HasOption("-estimate_only")) {
        return EstimateOnly(program, translator, expected, sampled, supervisor, channel);
    }
    // Under a limit the normal quality runs when the samples say it fits.
    bool bNormalFits = false;
    if (translator.HasOption("-max_size")) {
        CEstimateSampler sampler;
        int nResult = CEstimateSampler::ESTIMATE_OK;
        if (!EstimateRun(program, translator, expected, sampled, supervisor, sampler, nResult)) {
            return CConvertEnd::Stopped(supervisor.GetStopSignal());
        }
        if (nResult == CEstimateSampler::ESTIMATE_OK) {
            channel.Estimate(RunEstimate(sampler, translator));
            bNormalFits = sampler.GetEstimate().m_bFitsAtNormalQuality;
        } else {
            CResultChannel::Say(sampler.GetError().ToEnglish());
        }
    }

    CTemporaryOutput output;
    if (output.Create(translator.GetOutputPath(), translator.GetPartialPath(), TemporaryForm()) !=
        CTemporaryOutput::OUTPUT_OK) {
        return Failed(output.GetError());
    }
    translator.WriteOverTemporary();
    if (output.IsUnnamed()) {
        translator.WriteTo(output.GetWritePath(), COutputVerifier::OutputFormatName(translator));
    } else {
        channel.Temporary(output.GetPartialPath());
    }
    CTrim part;
    if (!CSourcePart::Read(translator.GetArguments(), part)) {
        part = CTrim();
    }
    const double dPart = part.PartSeconds(source.m_dDuration);
    if (translator.HasOption("-max_size") && !bNormalFits) {
        return ConvertToFit(program, translator, expected, dPart, supervisor, output, channel);
    }
    if (bNormalFits) {
        channel.SizePasses(1, SizeLimit(translator));
    }
    CFfmpegReport report;
    const int nStatus = RunPass(program, translator.GetArguments(), supervisor, translator, output,
                                CPassProgress(), report);
    COutputVerifier verifier;
    int nVerified = COutputVerifier::VERIFY_OK;
    if (auto failed = CheckOutput(nStatus, supervisor, report, expected, translator.GetOutputPath(),
                                  output, verifier, nVerified)) {
        return *failed;
    }
    if (bNormalFits && output.GetSize() > SizeLimit(translator)) {
        CResultChannel::Say("the output came out at " + CSizeBudget::FormatSize(output.GetSize()) +
                            ", over the " + CSizeBudget::FormatSize(SizeLimit(translator)) +
                            " limit; encoding it in two passes");
        return ConvertToFit(program, translator, expected, dPart, supervisor, output, channel);
    }
    return Publish(supervisor, translator, output, verifier, nVerified, channel);
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (!args.empty() && (args.front() == "--help" || args.front() == "-h")) {
        fputs(CConvertOptions::HelpText().c_str(), stdout);
        return 0;
    }
    if (!args.empty() && args.front() == "--version") {
        const std::string text = CVersionReport::GetText("convert") +
                                 CFfmpegVersion::Describe(CFfmpegSupervisor::FindFfmpeg()) + "\n";
        fputs(text.c_str(), stdout);
        return 0;
    }
    const bool bDryRun = !args.empty() && args.front() == "--dry-run";
    if (bDryRun) {
        args.erase(args.begin());
    }
    const int nChannel = CResultChannel::FindDescriptor(args);
    CResultChannel channel(nChannel == CResultChannel::BAD_CHANNEL ? CResultChannel::NO_CHANNEL
                                                                   : nChannel);
    if (nChannel == CResultChannel::BAD_CHANNEL) {
        return channel.End(CConvertEnd::NotDone(
            {REASON_BAD_ARGUMENTS,
             {"-result_fd needs an open descriptor above 2 (see 'convert --help')"}},
            EXIT_BAD_ARGUMENTS));
    }
    COptionTranslator translator;
    const std::string pidText = bDryRun ? "<pid>" : std::to_string(getpid());
    if (translator.Translate(args, pidText) != COptionTranslator::TRANSLATE_OK) {
        return channel.End(CConvertEnd::NotDone(
            {REASON_BAD_ARGUMENTS, {translator.GetError() + " (see 'convert --help')"}},
            EXIT_BAD_ARGUMENTS));
    }
    if (translator.HasOption("-auto_quality") &&
        CQualityRange::FindFor(translator.GetArguments()) == nullptr) {
        return channel.End(
            CConvertEnd::NotDone({REASON_BAD_ARGUMENTS,
                                  {"-auto_quality needs -crf with libx264, libx265 or libvpx-vp9 "
                                   "(see 'convert --help')"}},
                                 EXIT_BAD_ARGUMENTS));
    }
    if (long long llLimit = 0; translator.HasOption("-max_size")) {
        if (std::string error;
            !CSizeBudget::ParseSize(translator.GetOptionValue("-max_size"), llLimit, error)) {
            return channel.End(CConvertEnd::NotDone(
                {REASON_BAD_ARGUMENTS, {"-max_size: " + error + " (see 'convert --help')"}},
                EXIT_BAD_ARGUMENTS));
        }
    }
    if (bDryRun) {
        for (const auto& argument : translator.GetArguments()) {
            printf("%s\n", argument.c_str());
        }
        return 0;
    }
    CFfmpegSupervisor supervisor;
    if (supervisor.Prepare() != 0) {
        return channel.End(Failed({REASON_OTHER, {"stop signals cannot be watched"}}));
    }
    const int nExit = channel.End(Convert(translator, supervisor, channel));
    if (supervisor.HasWorkLeftBehind()) {
        fflush(nullptr);
        std::_Exit(nExit);
    }
    return nExit;
}
