// convert: the engine's converter program. Reads the older option dialect, runs the installed
// ffmpeg with the translated options and keeps the output whole.
#include "converter/ffmpeg_report.h"
#include "converter/ffmpeg_supervisor.h"
#include "converter/ffmpeg_version.h"
#include "converter/input_guard.h"
#include "converter/option_translator.h"
#include "converter/output_verifier.h"
#include "converter/partial_file_sweeper.h"
#include "converter/quality_sampler.h"
#include "converter/temporary_output.h"
#include "protocol/converter_result.h"
#include "protocol/quality_range.h"
#include "media/version_report.h"
#include "platform/file_util.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int EXIT_BAD_ARGUMENTS = 2;

constexpr const char* HELP_TEXT =
    R"(Usage: convert [--dry-run] -i INPUT [OPTIONS...] OUTPUT
       convert --help
       convert --version

Runs ffmpeg ($BRIMVALE_FFMPEG, else the first ffmpeg on PATH) with the options translated from
the older dialect. The output is the last argument.

  -ab RATE, -b RATE     audio / video bit rate (-b:a, -b:v); a rate of 0 leaves the encoder's
                        default
  -acodec, -vcodec, -vtag NAME
                        -c:a, -c:v, -tag:v
  -s W*H                scale to W by H
  -croptop/-cropbottom/-cropleft/-cropright N
                        crop the scaled picture
  -padtop/-padbottom/-padleft/-padright N, -padcolor RRGGBB
                        pad the cropped picture (black unless a colour is given)
  -deinterlace          deinterlace first (yadif)
  -ilme                 interlaced motion estimation (-flags:v +ilme)
  -vol N                audio volume, 256 = unchanged
  -sameq                constant high quality for the chosen video encoder
  -auto_quality         choose the -crf from samples of the source: a few short windows are
                        encoded at two or three crf values, each compared (SSIM) with a lossless
                        copy of the same picture, and the highest crf that keeps the target is
                        taken for the whole file. Needs -crf with libx264, libx265 or
                        libvpx-vp9; the samples live in a private folder under $TMPDIR (else
                        /tmp) that is removed whatever happens, and the line that begins
                        "convert: auto quality chose crf" says what was chosen and why.
                        --dry-run shows the arguments before the choice.

  -rename_postfix TEXT  the postfix of the free name taken when the output's name is in use
                        (NAME TEXT.EXT, NAME TEXT(1).EXT, ...); none: NAME(1).EXT, ...
Every other option reaches ffmpeg unchanged and in place; a -vf or -af among them follows the
filters above.

ffmpeg reads only plain files and writes an unnamed file in the output's folder (or, where the
file system has none, a hidden ".TITLE.partial-PID.EXT"). When ffmpeg succeeds the file is
checked (it opens, holds the streams asked for and plays about as long as the source) and then
takes the output's name, or the next free name when that one is in use: nothing is ever
replaced. The last line says where it went: "convert-output: PATH" (with %, CR and LF written
as %25, %0D, %0A); "convert-short-source: REACHED EXPECTED" before it tells that the source
ended early. On any failure or stop nothing is left behind and the last line says why.
SIGTERM, SIGINT and SIGHUP stop ffmpeg.

  --dry-run   print the ffmpeg argument vector, one per line, and exit; "<pid>" stands for the
              process id in the temporary name
  --help      print this text
  --version   print Brimvale's version, the FFmpeg libraries' versions and the first line of
              "ffmpeg -version" of the ffmpeg that would run

Exit status: 0 when the output is in place; ffmpeg's status when it fails; 128 + N after a stop
by signal N (143 for SIGTERM) or when signal N ended ffmpeg; 2 for bad arguments; 127 when
ffmpeg is not found or cannot be run; 1 for other failures.
)";

// Tests set this to have the temporary file named, as on file systems without unnamed files.
constexpr const char* NAMED_TEMPORARY_VARIABLE = "BRIMVALE_NAMED_TEMPORARY";

void Report(const std::string& message) {
    const std::string line = "convert: " + message + "\n";
    fputs(line.c_str(), stderr);
}

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

// Empty when the output can be written where it is asked for; else why not.
std::string CheckDestination(const std::string& outputPath) {
    const std::string folder = CFileUtil::GetFileDirectory(outputPath);
    const std::string shown = folder.empty() ? "." : folder;
    if (!CFileUtil::GetIsDirectoryExist(shown)) {
        return "the output folder " + shown + " does not exist";
    }
    const long nLimit = pathconf(shown.c_str(), _PC_NAME_MAX);
    const size_t nMaxName = nLimit > 0 ? static_cast<size_t>(nLimit) : NAME_MAX;
    const size_t nName = std::filesystem::path(outputPath).filename().string().size();
    if (nName > nMaxName) {
        return "the output's name is " + std::to_string(nName) + " bytes long, more than the " +
               std::to_string(nMaxName) + " that the file system of " + shown + " allows";
    }
    return "";
}

int Stopped(int nSignal) {
    Report("stopped by " + CConverterResult::DescribeSignal(nSignal) + "; no output was written");
    return CFfmpegSupervisor::EXIT_SIGNAL_BASE + nSignal;
}

// Automatic quality before the main run: sets the chosen crf, or keeps the profile's when the
// samples could not be made. False after a stop, with nExit the status to end with.
bool ChooseQuality(const std::string& program, COptionTranslator& translator, double dDuration,
                   CFfmpegSupervisor& supervisor, int& nExit) {
    CQualitySampler sampler;
    const std::string extension =
        std::filesystem::path(translator.GetOutputPath()).extension().string();
    const int nResult =
        sampler.Choose(program, translator.GetArguments(), translator.GetInputPaths().front(),
                       extension, dDuration, supervisor);
    if (nResult == CQualitySampler::SAMPLE_STOPPED) {
        nExit = Stopped(supervisor.GetStopSignal());
        return false;
    }
    if (nResult != CQualitySampler::SAMPLE_OK) {
        fprintf(stderr, "%s\n",
                CConverterResult::FormatQualityKeptLine(sampler.GetError()).c_str());
        return true;
    }
    translator.SetCrf(sampler.GetChosenCrf());
    fprintf(stderr, "%s\n", sampler.DescribeChoice().c_str());
    return true;
}

// Everything after ffmpeg has ended: the one decision between a failure, a stop and a
// published output.
int Settle(int nStatus, CFfmpegSupervisor& supervisor, const CFfmpegReport& report,
           const CExpectedOutput& expected, const COptionTranslator& translator,
           CTemporaryOutput& output) {
    const std::string folder = CFileUtil::GetFileDirectory(translator.GetOutputPath());
    if (nStatus == CFfmpegSupervisor::NOT_STARTED) {
        return CFfmpegSupervisor::EXIT_NOT_FOUND;
    }
    if (supervisor.GetStopSignal() != 0) {
        return Stopped(supervisor.GetStopSignal());
    }
    if (WIFSIGNALED(nStatus)) {
        Report("ffmpeg was ended by " + CConverterResult::DescribeSignal(WTERMSIG(nStatus)));
        return CFfmpegSupervisor::EXIT_SIGNAL_BASE + WTERMSIG(nStatus);
    }
    const int nExit = WEXITSTATUS(nStatus);
    if (report.GetWriteError() != 0) {
        Report(CTemporaryOutput::DescribeWriteError(report.GetWriteError(), folder));
        return nExit != 0 ? nExit : CFfmpegSupervisor::EXIT_FAILED;
    }
    if (nExit != 0) {
        Report(report.GetFailureLine().empty()
                   ? "ffmpeg failed with exit status " + std::to_string(nExit)
                   : report.GetFailureLine());
        return nExit;
    }
    const long long llReported = report.GetReportedSize();
    // ffmpeg rounds its figure to a kibibyte.
    if (llReported > 0 && output.GetSize() + 1024 < llReported) {
        Report("the output is incomplete: " + std::to_string(output.GetSize()) + " of " +
               std::to_string(llReported) + " bytes reached the disk");
        return CFfmpegSupervisor::EXIT_FAILED;
    }
    COutputVerifier verifier;
    const int nVerified = verifier.Verify(output.GetWritePath(), expected, report.GetReachedTime());
    if (nVerified == COutputVerifier::VERIFY_FAILED) {
        Report(verifier.GetError());
        return CFfmpegSupervisor::EXIT_FAILED;
    }
    // Up to here a stop wins; from here on the run is done.
    if (supervisor.IsStopRequested()) {
        return Stopped(supervisor.GetStopSignal());
    }
    std::string published;
    if (output.Publish(translator.GetOutputPath(), translator.GetRenamePostfix(), published) !=
        CTemporaryOutput::OUTPUT_OK) {
        Report(output.GetError());
        return CFfmpegSupervisor::EXIT_FAILED;
    }
    if (nVerified == COutputVerifier::VERIFY_SOURCE_ENDED_EARLY) {
        fprintf(stderr, "%s\n",
                CConverterResult::FormatShortSourceLine(verifier.GetReachedTime(),
                                                        verifier.GetExpectedTime())
                    .c_str());
    }
    fprintf(stderr, "%s\n", CConverterResult::FormatOutputLine(published).c_str());
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (!args.empty() && (args.front() == "--help" || args.front() == "-h")) {
        fputs(HELP_TEXT, stdout);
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
    COptionTranslator translator;
    const std::string pidText = bDryRun ? "<pid>" : std::to_string(getpid());
    if (translator.Translate(args, pidText) != COptionTranslator::TRANSLATE_OK) {
        // One line: the runner shows the converter's last line as the reason a run failed.
        Report(translator.GetError() + " (see 'convert --help')");
        return EXIT_BAD_ARGUMENTS;
    }
    if (translator.HasOption("-auto_quality") &&
        CQualityRange::FindFor(translator.GetArguments()) == nullptr) {
        Report("-auto_quality needs -crf with libx264, libx265 or libvpx-vp9 (see 'convert "
               "--help')");
        return EXIT_BAD_ARGUMENTS;
    }
    if (bDryRun) {
        for (const auto& argument : translator.GetArguments()) {
            printf("%s\n", argument.c_str());
        }
        return 0;
    }
    CFfmpegSupervisor supervisor;
    if (supervisor.Prepare() != 0) {
        return CFfmpegSupervisor::EXIT_SIGNAL_BASE + SIGTERM;
    }
    CInputGuard guard;
    if (guard.Check(translator.GetInputPaths(), translator.GetOutputPath()) !=
        CInputGuard::INPUT_OK) {
        Report(guard.GetError());
        return CFfmpegSupervisor::EXIT_FAILED;
    }
    for (const size_t nInput : guard.GetSequenceNamedInputs()) {
        translator.ReadInputLiterally(nInput);
    }
    if (const std::string refusal = CheckDestination(translator.GetOutputPath());
        !refusal.empty()) {
        Report(refusal);
        return CFfmpegSupervisor::EXIT_FAILED;
    }
    const std::string program = CFfmpegSupervisor::FindFfmpeg();
    if (program.empty()) {
        Report("ffmpeg not found (set BRIMVALE_FFMPEG or put ffmpeg on PATH)");
        return CFfmpegSupervisor::EXIT_NOT_FOUND;
    }
    CPartialFileSweeper::RemoveStale(translator.GetOutputPath());

    CMediaSummary source;
    COutputVerifier::ReadSummary(translator.GetInputPaths().front(), true, source);
    const CExpectedOutput expected = COutputVerifier::Expect(translator, source);
    if (int nExit = 0; translator.HasOption("-auto_quality") &&
                       !ChooseQuality(program, translator, source.m_dDuration, supervisor, nExit)) {
        return nExit;
    }

    CTemporaryOutput output;
    const char* named = getenv(NAMED_TEMPORARY_VARIABLE);
    if (output.Create(translator.GetOutputPath(), translator.GetPartialPath(),
                      named == nullptr || *named == '\0') != CTemporaryOutput::OUTPUT_OK) {
        Report(output.GetError());
        return CFfmpegSupervisor::EXIT_FAILED;
    }
    if (output.IsUnnamed()) {
        translator.WriteTo(output.GetWritePath(), COutputVerifier::OutputFormatName(translator));
    }
    // ffmpeg's words name the file it writes; people know it by the output's name.
    CFfmpegReport report;
    const auto filter = [&](const std::string& line) {
        std::string text = ReplaceAll(line, output.GetWritePath(), translator.GetOutputPath());
        report.AddLine(text);
        return text;
    };
    const int nStatus =
        supervisor.Run(program, translator.GetArguments(), output.GetInheritedFd(), filter);
    return Settle(nStatus, supervisor, report, expected, translator, output);
}
