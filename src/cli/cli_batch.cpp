// brimvale-cli batch: many files through the engine's queue, several at once; one progress line
// for the whole batch and a line as each file ends.
#include "cli/batch_report.h"
#include "cli/cli_app.h"
#include "cli/progress_bar.h"
#include "cli/queue_loop.h"
#include "cli/stop_signals.h"
#include "cli/track_options.h"
#include "cli/trim_arguments.h"
#include "configuration/app_config.h"
#include "configuration/product_config.h"
#include "engine/batch_plan.h"
#include "engine/conversion_queue.h"
#include "engine/convert_controller.h"
#include "engine/size_limit_check.h"
#include "engine/start_result.h"
#include "engine/time_left_estimator.h"
#include "platform/file_util.h"
#include "platform/shell_quote.h"
#include "platform/terminal_text.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sched.h>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

// Shared by the dry run and the real queue, so both give the same reason for a skipped file.
const CRunReason kNotConverted{REASON_OTHER, {"not a file Brimvale converts"}};

// What the command line asked for. The trim and the size limit are held twice: parsed for the
// queue, and as typed for the commands that --dry-run prints. The defaults stand for options not
// given.
struct BatchRequest {
    std::string profile;
    std::string outputFolder;
    int nJobs = 0; // 0: chosen from the machine
    bool bDryRun = false;
    bool bRecursive = false;
    bool bJson = false;
    QualityChoice quality = QUALITY_PROFILE;
    CTrackRequest tracks;
    CTrimArguments trimArguments; // as given, for --dry-run's commands
    CTrim trim;
    std::string maxSize; // --max-size as given, for --dry-run's commands
    long long llMaxSize = 0;
    std::vector<std::string> paths;
};

int BatchUsage(const std::string& message) {
    return CCliApp::Usage(message, "batch");
}

// An output folder that exists and that files can be made in, else the reason why not.
CRunReason CheckOutputFolder(const std::string& folder) {
    if (!CFileUtil::GetIsDirectoryExist(folder)) {
        return {REASON_OUTPUT_FOLDER_MISSING, {folder}};
    }
    // Making a file in a folder takes both rights: write to add the entry and execute to reach it.
    // errno is read at once, before another call can change it.
    if (access(folder.c_str(), W_OK | X_OK) != 0) {
        return {REASON_OUTPUT_FOLDER_NOT_WRITABLE, {folder, std::strerror(errno)}};
    }
    return {};
}

// Reads all the arguments, then checks the profile, the options against it, and the output folder.
// The sources are not checked here, unlike in ReadRequest: one bad path should fail by itself and
// not refuse the whole batch. Any status but CLI_OK is the one to exit with, its message already
// printed.
int ReadBatchRequest(const std::vector<std::string>& args, BatchRequest& request) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Guards the reads of args[i + 1] below, as an option may be the last argument.
        const bool bHasValue = i + 1 < args.size();
        std::string error;
        if (const auto taken = request.trimArguments.Take(args, i, error);
            taken != CTrimArguments::TAKEN_NONE) {
            if (taken == CTrimArguments::TAKEN_BAD) {
                return BatchUsage(error);
            }
        } else if (arg == "--quality") {
            if (!bHasValue || !CCliApp::ParseQuality(args[i + 1], request.quality)) {
                return BatchUsage(CCliApp::DescribeBadQuality(bHasValue ? args[i + 1] : ""));
            }
            ++i;
        } else if (arg == "--max-size") {
            const std::string error = bHasValue
                                          ? CCliApp::ReadMaxSize(args[i + 1], request.llMaxSize)
                                          : "--max-size needs a size, such as 25M";
            if (!error.empty()) {
                return BatchUsage(error);
            }
            request.maxSize = args[++i];
        } else if (CTrackOptions::IsTrackOption(arg)) {
            const std::string error = bHasValue
                                          ? CTrackOptions::Read(arg, args[i + 1], request.tracks)
                                          : arg + " needs a value";
            if (!error.empty()) {
                return BatchUsage(error);
            }
            ++i;
        } else if (arg == "--profile" || arg == "--output-dir" || arg == "--jobs") {
            if (!bHasValue) {
                return BatchUsage(arg + " needs a value");
            }
            const std::string& value = args[++i];
            if (arg == "--profile") {
                request.profile = value;
            } else if (arg == "--output-dir") {
                if (value.empty()) {
                    return BatchUsage("--output-dir needs a folder, not an empty name");
                }
                // Made absolute and tidied without looking at the disk: in /data, "out/./mp4"
                // becomes "/data/out/mp4". The commands of a dry run then hold in any working
                // folder.
                request.outputFolder = std::filesystem::absolute(value).lexically_normal();
            } else {
                request.nJobs = std::atoi(value.c_str());
                // atoi stops at the first character that is no digit, so "4x" would pass as 4
                // without the second test. "0" and an empty value both give 0 and fail the first.
                if (request.nJobs < 1 ||
                    value.find_first_not_of("0123456789") != std::string::npos) {
                    return BatchUsage("--jobs needs a whole number of at least 1");
                }
            }
        } else if (arg == "--dry-run") {
            request.bDryRun = true;
        } else if (arg == "--recursive") {
            request.bRecursive = true;
        } else if (arg == "--json") {
            request.bJson = true;
        } else if (arg.starts_with("--")) {
            return BatchUsage("unknown option '" + CTerminalText::For(stderr, arg) + "'");
        } else if (arg.empty()) {
            return BatchUsage("a source name cannot be empty");
        } else {
            request.paths.push_back(arg);
        }
    }
    if (request.profile.empty()) {
        return BatchUsage("--profile TITLE is required (see 'brimvale-cli profiles')");
    }
    if (request.paths.empty()) {
        return BatchUsage("batch needs at least one source file or folder");
    }
    if (std::string error; !request.trimArguments.Finish(request.trim, error)) {
        return BatchUsage(error);
    }
    // Comes before the options are loaded, since the two checks below are about a profile that
    // exists.
    if (CProductConfig::GetInstance()->GetProfile(request.profile) == nullptr) {
        return CCliApp::ReportNotDone({REASON_UNKNOWN_PROFILE, {request.profile}});
    }
    CProfileParams params;
    CConvertController::FillProfileParams(request.profile, 1, params);
    if (request.quality == QUALITY_AUTO && !CConvertProcess::SuitsAutoQuality(params)) {
        return CCliApp::RefuseAutoQuality(request.profile);
    }
    if (request.llMaxSize > 0 && !CSizeLimitCheck::CanFit(params)) {
        return CCliApp::ReportNotDone({REASON_NO_SIZE_LIMIT, {request.profile}});
    }
    // Refused before anything runs, as the converter would refuse each file.
    if (!request.outputFolder.empty()) {
        // The refusal is printed here rather than through ReportNotDone, which has no case for the
        // folder reasons and would call it a failed conversion. A bad folder is a wrong argument,
        // so the status is that of usage.
        if (const CRunReason refusal = CheckOutputFolder(request.outputFolder); refusal.IsSet()) {
            std::fprintf(stderr, "brimvale-cli: %s\n",
                         CTerminalText::For(stderr, refusal.ToEnglish()).c_str());
            return CLI_USAGE;
        }
    }
    return CLI_OK;
}

// brimvale-cli itself, for commands that run it again.
std::string OwnPath() {
    // The link gives the full path of the running program, so the printed commands work where it
    // is not on the PATH. If the link cannot be read, the bare name is left for the shell to find.
    std::error_code ec;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? "brimvale-cli" : self.string();
}

// The cores this process may run on (taskset, a container's CPU set), not all the machine has.
int UsableCores() {
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    // The call can fail, for one where the kernel's CPU mask is larger than cpu_set_t. The
    // fallback may itself return 0 for "unknown", hence the minimum of 1, which also keeps the
    // division in RunBatch meaningful.
    if (sched_getaffinity(0, sizeof cpus, &cpus) == 0) {
        return std::max(1, CPU_COUNT(&cpus));
    }
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

// A path named on the command line that is neither a folder nor a regular file is no source:
// its run fails with the reason, rather than being skipped as a file of another kind.
bool IsPlannable(const std::string& path) {
    return CFileUtil::GetIsDirectoryExist(path) || CFileUtil::GetIsFileExist(path);
}

} // namespace

// Sorts the named paths, has CBatchPlan turn them into jobs and skipped files, and then either
// prints the plan or runs it through the queue. Paths that cannot be planned stay in the batch as
// jobs bound to fail, so they show up in the report and in the exit status.
int CCliApp::RunBatch(const std::vector<std::string>& args) {
    BatchRequest request;
    if (const int status = ReadBatchRequest(args, request); status != CLI_OK) {
        return status;
    }
    CProductConfig* config = CProductConfig::GetInstance();
    std::vector<std::string> plannable;
    std::vector<std::string> unplannable;
    // Both lists hold absolute paths, so a name that begins with a dash cannot pass for an option
    // in the commands of a dry run.
    for (const auto& path : request.paths) {
        (IsPlannable(path) ? plannable : unplannable)
            .push_back(std::filesystem::absolute(path).lexically_normal().string());
    }
    CBatchPlan plan;
    plan.AddSources(plannable, request.bRecursive);
    plan.ProposeOutputs(request.outputFolder,
                        config->GetProfileParameter("extension", request.profile));
    // A copy, because the paths that cannot be planned are added to it. plan.GetJobs() stays
    // without them, and the dry run counts on that: it prints no command for a file that cannot be
    // converted.
    std::vector<CBatchJob> jobs = plan.GetJobs();
    for (const auto& path : unplannable) {
        // The output is empty as none was proposed for this path.
        jobs.push_back(CBatchJob{path, ""});
    }
    CBatchReport report(stderr);

    // Prints commands on stdout and remarks on stderr, so the commands can be saved as a script.
    // It returns before the signals and the queue are set up, so nothing is converted.
    if (request.bDryRun) {
        const std::string self = OwnPath();
        for (const auto& job : plan.GetJobs()) {
            std::vector<std::string> command{self, "convert", "--profile", request.profile};
            // Only "auto" has to be spelled out: "profile" is what convert uses by default.
            if (request.quality == QUALITY_AUTO) {
                command.insert(command.end(), {"--quality", "auto"});
            }
            if (!request.maxSize.empty()) {
                command.insert(command.end(), {"--max-size", request.maxSize});
            }
            const std::vector<std::string> tracks = CTrackOptions::ToArguments(request.tracks);
            command.insert(command.end(), tracks.begin(), tracks.end());
            // The options as the user typed them, so convert parses the same text again and no
            // rounding comes in between.
            const std::vector<std::string>& trim = request.trimArguments.GetGiven();
            command.insert(command.end(), trim.begin(), trim.end());
            command.insert(command.end(), {job.m_strSource, job.m_strOutput});
            std::printf("%s\n",
                        CTerminalText::For(stdout, CShellQuote::QuoteCommand(command)).c_str());
        }
        std::vector<CQueueItem> skipped;
        for (const auto& path : plan.GetSkipped()) {
            skipped.push_back(CQueueItem{path, "", QUEUE_SKIPPED, {}, 0.0, 0.0});
            skipped.back().m_outcome.m_reason = kNotConverted;
        }
        report.ListSkipped(skipped);
        for (const auto& path : unplannable) {
            CQueueItem failed{path, "", QUEUE_FAILED, {}, 0.0, 0.0};
            // No run will supply a reason here, so the file check is asked for it directly.
            failed.m_outcome.m_reason = CheckSourceFile(path);
            report.FileEnded(failed);
        }
        // Paths that would fail in the real batch give status 1 here too, so a script learns of
        // them before it starts anything.
        return unplannable.empty() ? CLI_OK : CLI_CONVERT_FAILED;
    }

    int nThreads = 0;
    const int nCores = UsableCores();
    // Gives the number of jobs as its result and the threads for each through nThreads.
    int nSlots = CBatchPlan::ChooseJobCount(
        nCores, config->GetProfileParameter("videocompression", request.profile), nThreads);
    // The user's number of jobs replaces the chosen one and the cores are shared out among them: 8
    // cores and 3 jobs give 2 threads each, while 4 cores and 6 jobs give 0, raised to 1.
    if (request.nJobs > 0) {
        nSlots = request.nJobs;
        nThreads = std::max(1, nCores / nSlots);
    }
    // No more slots than jobs, and at least one, since the list is empty when all the files found
    // were skipped.
    nSlots = std::max(1, std::min<int>(nSlots, static_cast<int>(jobs.size())));
    // One job at a time is one conversion alone: ffmpeg's own choice of threads, as for convert.
    if (nSlots == 1) {
        nThreads = 0;
    }

    // Set up before the queue exists, so that no conversion can be under way without it.
    CStopSignals::Install();
    CAppConfig appConfig;
    CConversionQueue queue(nSlots);
    queue.SetRegPath(appConfig.GetRegPath());
    queue.SetProfile(request.profile);
    queue.SetThreadsPerRun(nThreads);
    queue.SetQuality(request.quality);
    queue.SetTracks(request.tracks);
    queue.SetMaxSize(request.llMaxSize);
    // Taken by value, as the trim is written into the job before it is added. The same part is cut
    // from every file.
    for (CBatchJob job : jobs) {
        job.m_trim = request.trim;
        queue.Add(job);
    }
    for (const auto& path : plan.GetSkipped()) {
        // Skipped files go into the queue's records although they are never run, so the list
        // below, the summary and the JSON lines can all be made from GetItems().
        queue.AddSkipped(path, kNotConverted);
    }
    report.ListSkipped(queue.GetItems());

    CProgressBar bar(stderr);
    const auto begun = std::chrono::steady_clock::now();
    const auto elapsed = [&begun] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count();
    };
    const bool bStopped = CQueueLoop::Run(
        queue,
        [&](size_t nItem) {
            // The progress line is closed first, so that the file's own line does not run into it.
            // nItem is the file's place in the queue's items.
            bar.Finish();
            report.FileEnded(queue.GetItems()[nItem]);
        },
        [&] {
            // Read once, so the bar and the estimate of the time left work from the same
            // percentage.
            const int nPercent = queue.GetPercent();
            bar.Show(nPercent, elapsed(),
                     CTimeLeftEstimator::EstimateSecondsLeft(elapsed(), nPercent),
                     CBatchReport::CountLabel(queue.GetItems()));
        });
    // The full bar is shown only for a batch that got to its end; after a stop it would claim too
    // much.
    if (!bStopped && queue.GetPercent() == 100) {
        bar.Complete(elapsed(), CBatchReport::CountLabel(queue.GetItems()));
    }
    bar.Finish();
    // The JSON goes to stdout and everything else to stderr, so a script can read the one without
    // the other.
    report.Summary(queue.GetItems(), elapsed(), bStopped, request.bJson ? stdout : nullptr);
    // Exit 0 only when every file was done: a script may delete the sources on it.
    if (bStopped || queue.CountWith(QUEUE_STOPPED) + queue.CountWith(QUEUE_CANCELLED) > 0) {
        return CLI_STOPPED;
    }
    // Skipped files do not change the status: a folder that also holds files of other kinds can
    // still end with 0.
    return queue.CountWith(QUEUE_FAILED) > 0 ? CLI_CONVERT_FAILED : CLI_OK;
}
