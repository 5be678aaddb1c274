#include "engine/convert_process.h"

#include "engine/posix_child_process.h"
#include "platform/simple_logger.h"
#include "platform/string_util.h"
#include "protocol/converter_result.h"
#include "protocol/status_line.h"

#include <csignal>
#include <system_error>
#include <unistd.h>

namespace {

// One read fills at most this much, so a chunk with its NUL fits the read buffer.
constexpr int kReadSize = 511;

// Runs are numbered in the order they are launched, so lines of runs side by side in one log
// are told apart.
std::atomic<int> g_nLastRun{0};

// A status the converter never exits with by itself when it had no last word: a signal ended it.
bool IsSignalStatus(int exitCode) {
    return exitCode > 128 && exitCode < 128 + 65;
}

} // namespace

CConvertProcess::CConvertProcess()
    : CConvertProcess([] { return std::make_unique<CPosixChildProcess>(); }) {}

CConvertProcess::CConvertProcess(ChildFactory childFactory)
    : m_childFactory(std::move(childFactory)) {}

CConvertProcess::~CConvertProcess() {
    Stop();
}

int CConvertProcess::Launch(CConvertTask* task, std::vector<std::string> args,
                            std::string commandText) {
    Stop();
    if (task == nullptr) {
        return -1;
    }
    m_nRun = ++g_nLastRun;
    m_pTask = task;
    m_args = std::move(args);
    if (!m_args.empty()) {
        m_args.insert(m_args.begin() + 1, {"-result_fd", std::to_string(IChildProcess::RESULT_FD)});
    }
    m_strCommandLine = std::move(commandText);
    m_pChild = m_childFactory();
    m_bStopRequested = false;
    m_bWorkerDone = false;
    try {
        m_worker = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
        Log("Error On CreateThread.");
        Finish(EXIT_CODE_NOT_STARTED,
               CRunOutcome::Ended(RUN_END_NOT_DONE,
                                  {REASON_CONVERTER_NOT_STARTED, {"no thread to run it"}}));
        return -1;
    }
    return 0;
}

void CConvertProcess::RequestStop() {
    if (!m_worker.joinable() || m_bStopRequested) {
        return;
    }
    m_bStopRequested = true;
    m_pChild->Signal(SIGTERM);
    const auto escalate = [this, grace = m_stopGrace] {
        if (!WaitForWorker(grace)) {
            m_pChild->Signal(SIGKILL);
        }
    };
    try {
        m_watchdog = std::thread(escalate);
    } catch (const std::system_error&) {
        escalate();
    }
}

void CConvertProcess::Stop() {
    if (!m_worker.joinable()) {
        return;
    }
    RequestStop();
    // The watchdog ends as soon as the worker is done, or once it has sent SIGKILL.
    if (m_watchdog.joinable()) {
        m_watchdog.join();
    }
    m_worker.join();
    m_pChild.reset();
}

void CConvertProcess::ParseOutput(const char* chunk) {
    std::vector<std::string> lines;
    m_splitter.Feed(chunk, lines);
    ParseLines(lines);
}

int CConvertProcess::Run() {
    m_splitter.Reset();
    m_results.Reset();
    if (!m_strCommandLine.empty()) {
        Log(m_strCommandLine);
    }
    const int started = m_pChild->Start(m_args);
    if (started != 0) {
        const bool bPipe = started == IChildProcess::START_ERROR_OUTPUT_PIPE ||
                           started == IChildProcess::START_ERROR_INPUT_PIPE;
        Log(bPipe ? "Error On CreatePipe." : "Error On CreateProcess.");
        Finish(EXIT_CODE_NOT_STARTED,
               CRunOutcome::Ended(RUN_END_NOT_DONE,
                                  {REASON_CONVERTER_NOT_STARTED,
                                   {bPipe ? "its pipes could not be created" : m_args[0]}}));
        return started;
    }
    if (m_bStopRequested) {
        m_pChild->Signal(SIGTERM);
    }
    try {
        ReadOutput();
    } catch (...) {
        Log("Error detected.");
        // The converter must not block on a full pipe while we wait for it.
        DrainOutput();
    }
    const int exitCode = m_pChild->Wait();
    m_results.Finish();
    const CRunOutcome& said = m_results.GetOutcome();
    Finish(exitCode, said.m_end != RUN_END_NONE ? said : Unsaid(exitCode));
    return 0;
}

void CConvertProcess::ReadOutput() {
    char buffer[kReadSize + 1];
    int n = 0;
    IChildProcess::Channel channel = IChildProcess::CHANNEL_OUTPUT;
    while ((n = m_pChild->Read(buffer, kReadSize, channel)) > 0) {
        if (channel == IChildProcess::CHANNEL_RESULT) {
            m_results.Feed(std::string_view(buffer, static_cast<size_t>(n)));
            continue;
        }
        buffer[n] = '\0';
        ParseOutput(buffer);
    }
    std::vector<std::string> lines;
    m_splitter.Flush(lines);
    ParseLines(lines);
}

void CConvertProcess::DrainOutput() {
    char buffer[kReadSize];
    IChildProcess::Channel channel = IChildProcess::CHANNEL_OUTPUT;
    while (m_pChild->Read(buffer, kReadSize, channel) > 0) {
    }
}

void CConvertProcess::ParseLines(const std::vector<std::string>& lines) {
    std::string latestProgress;
    for (const auto& line : lines) {
        Log(line);
        if (std::string lowered = CStringUtil::ToLower(line); CStatusLine::IsStatusLine(lowered)) {
            latestProgress = std::move(lowered);
        }
    }
    if (!latestProgress.empty() && m_pTask != nullptr) {
        m_pTask->ParseProgressLine(latestProgress);
    }
}

CRunOutcome CConvertProcess::Unsaid(int exitCode) {
    // The converter said which file it wrote while it had one with a name; an unnamed one went
    // with it.
    if (const std::string& temporary = m_results.GetTemporaryPath(); !temporary.empty()) {
        unlink(temporary.c_str());
    }
    const std::string signal =
        CConverterResult::DescribeSignal(IsSignalStatus(exitCode) ? exitCode - 128 : SIGTERM);
    if (m_bStopRequested) {
        return CRunOutcome::Ended(RUN_END_STOPPED, {REASON_STOPPED, {signal}});
    }
    if (IsSignalStatus(exitCode)) {
        return CRunOutcome::Ended(RUN_END_NOT_DONE, {REASON_CONVERTER_KILLED, {signal}});
    }
    return CRunOutcome::Ended(RUN_END_NOT_DONE,
                              {REASON_CONVERTER_EXITED, {std::to_string(exitCode)}});
}

void CConvertProcess::Finish(int exitCode, CRunOutcome outcome) {
    Log(outcome.IsDone() ? "done: " + outcome.m_strOutputPath
                         : "not done: " + outcome.m_reason.ToEnglish());
    // Written only here, before the finished flag, so the window may read them once it is set.
    m_pTask->m_nExitCode = exitCode;
    m_pTask->m_outcome = std::move(outcome);
    m_pTask->m_bFinished.store(true, std::memory_order_release);
    const std::lock_guard<std::mutex> guard(m_workerMutex);
    m_bWorkerDone = true;
    m_workerDone.notify_all();
}

void CConvertProcess::Log(const std::string& text) const {
    CSimpleLogger::GetInstance()->Logger("[run " + std::to_string(m_nRun) + "] " + text,
                                         LOG_LEVEL_INFO, false, false);
}

bool CConvertProcess::WaitForWorker(std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(m_workerMutex);
    return m_workerDone.wait_for(lock, timeout, [this] { return m_bWorkerDone; });
}
