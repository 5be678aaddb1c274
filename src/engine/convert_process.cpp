#include "engine/convert_process.h"

#include "protocol/converter_result.h"
#include "engine/posix_child_process.h"
#include "platform/simple_logger.h"
#include "platform/string_util.h"

#include <csignal>
#include <system_error>

namespace {

// One read fills at most this much, so a chunk with its NUL fits the read buffer.
constexpr int kReadSize = 511;

void Log(const std::string& text) {
    CSimpleLogger::GetInstance()->Logger(text, LOG_LEVEL_INFO, false, false);
}

bool IsProgressLine(const std::string& lowered) {
    return CStringUtil::IsStartWith(lowered, "frame=", false) ||
           CStringUtil::IsStartWith(lowered, "size=", false);
}

// The converter's own words start so; the reason it gives is the text after it.
constexpr std::string_view CONVERTER_PREFIX = "convert: ";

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
    m_pTask = task;
    m_args = std::move(args);
    m_strCommandLine = std::move(commandText);
    m_pChild = m_childFactory();
    m_bStopRequested = false;
    m_bWorkerDone = false;
    m_strPublishedPath.clear();
    m_dSourceEnd = 0.0;
    m_dSourceLength = 0.0;
    m_nChosenCrf = -1;
    m_strQualityChoice.clear();
    try {
        m_worker = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
        Log("Error On CreateThread.");
        Finish(EXIT_CODE_NOT_STARTED, "The conversion could not be started.");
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
    m_strLastErrorLine.clear();
    m_bConverterSpokeLast = false;
    if (!m_strCommandLine.empty()) {
        Log(m_strCommandLine);
    }
    const int started = m_pChild->Start(m_args);
    if (started == IChildProcess::START_ERROR_OUTPUT_PIPE) {
        Log("Error On CreatePipe Out.");
        Finish(EXIT_CODE_NOT_STARTED, "The converter's output pipe could not be created.");
        return -1;
    }
    if (started == IChildProcess::START_ERROR_INPUT_PIPE) {
        Log("Error On CreatePipe In.");
        Finish(EXIT_CODE_NOT_STARTED, "The converter's input pipe could not be created.");
        return -2;
    }
    if (started != 0) {
        Log("Error On CreateProcess.");
        Finish(EXIT_CODE_NOT_STARTED,
               "The converter could not be started: " + (m_args.empty() ? "" : m_args[0]));
        return -3;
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
    // Ended from outside without a word of its own: its last line would be ffmpeg's chatter.
    if (IsSignalStatus(exitCode) && !m_bConverterSpokeLast && !m_bStopRequested) {
        m_strLastErrorLine =
            "the converter was ended by " + CConverterResult::DescribeSignal(exitCode - 128);
    }
    Finish(exitCode, m_strLastErrorLine);
    return 0;
}

void CConvertProcess::ReadOutput() {
    char buffer[kReadSize + 1];
    int n = 0;
    while ((n = m_pChild->Read(buffer, kReadSize)) > 0) {
        buffer[n] = '\0';
        ParseOutput(buffer);
    }
    // Text the converter wrote last without a line end is often the reason it gave up.
    std::vector<std::string> lines;
    m_splitter.Flush(lines);
    ParseLines(lines);
}

void CConvertProcess::DrainOutput() {
    char buffer[kReadSize];
    while (m_pChild->Read(buffer, kReadSize) > 0) {
    }
}

void CConvertProcess::ParseLines(const std::vector<std::string>& lines) {
    std::string latestProgress;
    for (const auto& line : lines) {
        Log(line);
        std::string lowered = CStringUtil::ToLower(line);
        if (IsProgressLine(lowered)) {
            latestProgress = std::move(lowered);
        } else if (ParseResultLine(line)) {
            continue;
        } else if (const std::string text = CStringUtil::Trim(line); !text.empty()) {
            m_bConverterSpokeLast = text.starts_with(CONVERTER_PREFIX);
            m_strLastErrorLine =
                m_bConverterSpokeLast ? text.substr(CONVERTER_PREFIX.size()) : text;
        }
    }
    if (!latestProgress.empty() && m_pTask != nullptr) {
        m_pTask->ParseProgressLine(latestProgress);
    }
}

// The converter's report of where its output went, how much of the source it read and which
// quality it chose.
bool CConvertProcess::ParseResultLine(const std::string& line) {
    return CConverterResult::ParseOutputLine(line, m_strPublishedPath) ||
           CConverterResult::ParseShortSourceLine(line, m_dSourceEnd, m_dSourceLength) ||
           CConverterResult::ParseQualityLine(line, m_nChosenCrf, m_strQualityChoice) ||
           CConverterResult::ParseQualityKeptLine(line, m_strQualityChoice);
}

void CConvertProcess::Finish(int exitCode, const std::string& lastErrorLine) {
    // Written only here, before the finished flag, so the window may read them once it is set.
    if (!m_strPublishedPath.empty()) {
        m_pTask->m_strOutputPath = m_strPublishedPath;
    }
    m_pTask->m_dSourceEnd = m_dSourceEnd;
    m_pTask->m_dSourceLength = m_dSourceLength;
    m_pTask->m_nChosenCrf = m_nChosenCrf;
    m_pTask->m_strQualityChoice = m_strQualityChoice;
    m_pTask->SetLastErrorLine(lastErrorLine);
    m_pTask->m_nExitCode = exitCode;
    CRunOutcome& outcome = m_pTask->m_outcome;
    outcome.m_dSourceEnd = m_dSourceEnd;
    outcome.m_dSourceLength = m_dSourceLength;
    outcome.m_nChosenCrf = m_nChosenCrf;
    outcome.m_strQualityChoice = m_strQualityChoice;
    if (exitCode == 0 && !m_strPublishedPath.empty()) {
        outcome.m_end = RUN_END_DONE;
        outcome.m_strOutputPath = m_strPublishedPath;
    } else {
        outcome.m_end = m_bStopRequested ? RUN_END_STOPPED : RUN_END_NOT_DONE;
        outcome.m_reason = {m_bStopRequested ? REASON_STOPPED : REASON_OTHER, {lastErrorLine}};
    }
    m_pTask->m_bFinished.store(true, std::memory_order_release);
    const std::lock_guard<std::mutex> guard(m_workerMutex);
    m_bWorkerDone = true;
    m_workerDone.notify_all();
}

bool CConvertProcess::WaitForWorker(std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(m_workerMutex);
    return m_workerDone.wait_for(lock, timeout, [this] { return m_bWorkerDone; });
}
