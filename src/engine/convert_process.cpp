#include "engine/convert_process.h"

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
    Finish(m_pChild->Wait(), m_strLastErrorLine);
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
        } else if (const std::string text = CStringUtil::Trim(line); !text.empty()) {
            m_strLastErrorLine = text;
        }
    }
    if (!latestProgress.empty() && m_pTask != nullptr) {
        m_pTask->ParseProgressLine(latestProgress);
    }
}

void CConvertProcess::Finish(int exitCode, const std::string& lastErrorLine) {
    m_pTask->SetLastErrorLine(lastErrorLine);
    m_pTask->m_nExitCode = exitCode;
    m_pTask->m_bFinished.store(true, std::memory_order_release);
    const std::lock_guard<std::mutex> guard(m_workerMutex);
    m_bWorkerDone = true;
    m_workerDone.notify_all();
}

bool CConvertProcess::WaitForWorker(std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(m_workerMutex);
    return m_workerDone.wait_for(lock, timeout, [this] { return m_bWorkerDone; });
}
