// brimvale-cli batch: many files through the engine, several at once, each through a conversion
// controller of its own; one progress line for the whole batch and a line as each file ends.
#include "cli/batch_report.h"
#include "cli/cli_app.h"
#include "cli/progress_bar.h"
#include "configuration/app_config.h"
#include "configuration/product_config.h"
#include "engine/batch_plan.h"
#include "engine/convert_controller.h"
#include "engine/time_left_estimator.h"
#include "platform/file_util.h"
#include "platform/shell_quote.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <sched.h>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

std::atomic<bool> g_batchStopRequested{false};

void OnBatchStopSignal(int) {
    g_batchStopRequested = true;
}

constexpr auto DRAW_PERIOD = std::chrono::milliseconds(250);
constexpr auto POLL_PERIOD = std::chrono::milliseconds(10);

struct BatchRequest {
    std::string profile;
    std::string outputFolder;
    int nJobs = 0; // 0: chosen from the machine
    bool bDryRun = false;
    bool bRecursive = false;
    bool bJson = false;
    QualityChoice quality = QUALITY_PROFILE;
    std::vector<std::string> paths;
};

int BatchUsage(const char* message) {
    std::fprintf(stderr, "brimvale-cli: %s\nTry 'brimvale-cli batch --help'.\n", message);
    return CLI_USAGE;
}

int ReadBatchRequest(const std::vector<std::string>& args, BatchRequest& request) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const bool bHasValue = i + 1 < args.size();
        if (arg == "--quality") {
            if (!bHasValue || !CCliApp::ParseQuality(args[i + 1], request.quality)) {
                return BatchUsage(
                    CCliApp::DescribeBadQuality(bHasValue ? args[i + 1] : "").c_str());
            }
            ++i;
        } else if (arg == "--profile" || arg == "--output-dir" || arg == "--jobs") {
            if (!bHasValue) {
                return BatchUsage((arg + " needs a value").c_str());
            }
            const std::string& value = args[++i];
            if (arg == "--profile") {
                request.profile = value;
            } else if (arg == "--output-dir") {
                request.outputFolder = std::filesystem::absolute(value).lexically_normal();
            } else {
                request.nJobs = std::atoi(value.c_str());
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
    if (CProductConfig::GetInstance()->GetProfile(request.profile) == nullptr) {
        std::fprintf(stderr, "brimvale-cli: unknown profile '%s' (see 'brimvale-cli profiles')\n",
                     request.profile.c_str());
        return CLI_UNKNOWN_PROFILE;
    }
    if (request.quality == QUALITY_AUTO) {
        CProfileParams params;
        CConvertController::FillProfileParams(request.profile, 1, params);
        if (!CConvertProcess::SuitsAutoQuality(params)) {
            return CCliApp::RefuseAutoQuality(request.profile);
        }
    }
    if (!request.outputFolder.empty() && !CFileUtil::GetIsDirectoryExist(request.outputFolder)) {
        std::fprintf(stderr, "brimvale-cli: the output folder %s does not exist\n",
                     request.outputFolder.c_str());
        return CLI_USAGE;
    }
    return CLI_OK;
}

// brimvale-cli itself, for commands that run it again.
std::string OwnPath() {
    std::error_code ec;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? "brimvale-cli" : self.string();
}

// The cores this process may run on (taskset, a container's CPU set), not all the machine has.
int UsableCores() {
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    if (sched_getaffinity(0, sizeof cpus, &cpus) == 0) {
        return std::max(1, CPU_COUNT(&cpus));
    }
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

// One conversion slot: a controller of its own and the job it runs.
struct Slot {
    std::unique_ptr<CConvertController> controller = std::make_unique<CConvertController>();
    int nJob = -1; // -1: idle
    std::chrono::steady_clock::time_point started;
};

} // namespace

int CCliApp::RunBatch(const std::vector<std::string>& args) {
    BatchRequest request;
    if (const int status = ReadBatchRequest(args, request); status != CLI_OK) {
        return status;
    }
    CProductConfig* config = CProductConfig::GetInstance();
    CBatchPlan plan;
    plan.AddSources(request.paths, request.bRecursive);
    plan.ProposeOutputs(request.outputFolder,
                        config->GetProfileParameter("extension", request.profile));
    const std::vector<CBatchJob>& jobs = plan.GetJobs();
    CBatchReport report(stderr, jobs, plan.GetSkipped());

    if (request.bDryRun) {
        const std::string self = OwnPath();
        for (const auto& job : jobs) {
            std::vector<std::string> command{self, "convert", "--profile", request.profile};
            if (request.quality == QUALITY_AUTO) {
                command.insert(command.end(), {"--quality", "auto"});
            }
            command.insert(command.end(), {job.m_strSource, job.m_strOutput});
            std::printf("%s\n", CShellQuote::QuoteCommand(command).c_str());
        }
        report.ListSkipped();
        return CLI_OK;
    }

    int nThreads = 0;
    const int nCores = UsableCores();
    int nSlots = CBatchPlan::ChooseJobCount(
        nCores, config->GetProfileParameter("videocompression", request.profile), nThreads);
    if (request.nJobs > 0) {
        nSlots = request.nJobs;
        nThreads = std::max(1, nCores / nSlots);
    }
    nSlots = std::max(1, std::min<int>(nSlots, static_cast<int>(jobs.size())));
    // One job at a time is one conversion alone: ffmpeg's own choice of threads, as for convert.
    if (nSlots == 1) {
        nThreads = 0;
    }

    std::signal(SIGINT, OnBatchStopSignal);
    std::signal(SIGTERM, OnBatchStopSignal);
    CAppConfig appConfig;
    std::vector<Slot> slots(static_cast<size_t>(nSlots));
    for (auto& slot : slots) {
        slot.controller->GetRegistryMarks().SetRegPath(appConfig.GetRegPath());
        slot.controller->SetThreadsPerRun(nThreads);
        slot.controller->SetQuality(request.quality);
    }
    report.ListSkipped();

    CProgressBar bar(stderr);
    const auto begun = std::chrono::steady_clock::now();
    auto nextDraw = begun;
    size_t nNext = 0;
    bool bStopSent = false;
    for (;;) {
        if (g_batchStopRequested && !bStopSent) {
            // Every running job is stopped; each converter settles whether its output was
            // already in place, so the runs are still waited for.
            for (auto& slot : slots) {
                if (slot.nJob >= 0) {
                    slot.controller->StopConversion();
                }
            }
            bStopSent = true;
        }
        bool bAnyRunning = false;
        for (auto& slot : slots) {
            if (slot.nJob >= 0) {
                const CConvertTask* task = slot.controller->GetTask();
                if (!task->m_bFinished) {
                    bAnyRunning = true;
                    continue;
                }
                const double seconds =
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - slot.started)
                        .count();
                bar.Finish();
                report.FileEnded(static_cast<size_t>(slot.nJob), *task, bStopSent, seconds);
                slot.nJob = -1;
            }
            while (slot.nJob < 0 && !bStopSent && nNext < jobs.size()) {
                const CBatchJob& job = jobs[nNext];
                std::string destination = job.m_strOutput;
                slot.started = std::chrono::steady_clock::now();
                const int nResult = slot.controller->StartConversion(
                    job.m_strSource, destination, request.profile, 1, &g_batchStopRequested);
                if (nResult == START_OK) {
                    slot.nJob = static_cast<int>(nNext);
                    report.FileStarted(nNext, slot.controller->GetTask()->m_dDuration);
                    bAnyRunning = true;
                } else {
                    bar.Finish();
                    report.FileRefused(nNext, nResult);
                }
                ++nNext;
            }
        }
        if (!bAnyRunning && (bStopSent || nNext >= jobs.size())) {
            break;
        }
        const auto now = std::chrono::steady_clock::now();
        if (now >= nextDraw) {
            std::vector<const CConvertTask*> running;
            for (const auto& slot : slots) {
                if (slot.nJob >= 0) {
                    running.push_back(slot.controller->GetTask());
                }
            }
            const double elapsed = std::chrono::duration<double>(now - begun).count();
            const int nPercent = report.GetPercent(running);
            bar.Show(nPercent, elapsed, CTimeLeftEstimator::EstimateSecondsLeft(elapsed, nPercent),
                     report.CountLabel());
            nextDraw = now + DRAW_PERIOD;
        }
        std::this_thread::sleep_for(POLL_PERIOD);
    }
    bar.Finish();
    const double total =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count();
    report.Summary(total, bStopSent, request.bJson ? stdout : nullptr);
    if (bStopSent) {
        return CLI_STOPPED;
    }
    return report.CountFailed() > 0 ? CLI_CONVERT_FAILED : CLI_OK;
}
