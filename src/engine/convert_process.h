// Runs the converter for one conversion on a worker thread: logs every line it writes (each
// marked with the run's number), keeps the media time of its latest status line, reads the
// converter's result channel and, at the end, puts the outcome the converter said (or, when it
// ended without a word, why not) and its exit status in the task record. The conversion
// controller owns one and launches every run through it.
#pragma once

#include "configuration/profile_params.h"
#include "engine/child_process.h"
#include "engine/command_line.h"
#include "engine/convert_task.h"
#include "engine/output_line_splitter.h"
#include "protocol/result_reader.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class CConvertProcess {
public:
    using ChildFactory = std::function<std::unique_ptr<IChildProcess>()>;

    // The exit code of a run whose converter never started.
    static constexpr int EXIT_CODE_NOT_STARTED = 127;

    CConvertProcess();
    explicit CConvertProcess(ChildFactory childFactory);
    // Stops any run still going, so its worker never outlives the runner.
    ~CConvertProcess();
    CConvertProcess(const CConvertProcess&) = delete;
    CConvertProcess& operator=(const CConvertProcess&) = delete;

    // Probes the source, refuses a profile whose stream is missing (-11 audio, -12 video; the
    // size limit refusals -19 and -20 too;
    // probe's -1 / -2 / -3 pass through) or automatic quality it cannot use (-14, before the
    // probe), fills the task and builds the command line. destination becomes the path the
    // converter writes. Runs nothing. A probe still going ends with -3 once *pStop (when given)
    // reads true.
    int Prepare(const std::string& source, std::string& destination, const CProfileParams& params,
                CConvertTask* task, CCommandLine& command,
                const std::atomic<bool>* pStop = nullptr);
    // Whether the profile's video has a crf that automatic quality can search: an x264, x265
    // or VP9 profile at constant quality. Prepare refuses automatic quality for any other.
    static bool SuitsAutoQuality(const CProfileParams& params);
    // Prepare, then Launch.
    int Start(const std::string& source, std::string& destination, const CProfileParams& params,
              CConvertTask* task, const std::atomic<bool>* pStop = nullptr);
    // Stops the previous run, then runs args (args[0] = the converter's absolute path) for task
    // on a new worker thread, telling the converter where its result channel is (-result_fd).
    // commandText is the same command line as text, for the log. 0, or -1 when the worker
    // cannot be started (the task then ends as not done).
    int Launch(CConvertTask* task, std::vector<std::string> args, std::string commandText);
    // Asks the converter to end (SIGTERM to its process group) and returns at once, so the
    // window is idle while the converter closes its file; a watchdog sends SIGKILL when the
    // grace period passes first. The next Stop, Launch or the destructor joins the worker.
    void RequestStop();
    // RequestStop, then waits for the converter to end and joins the worker. Afterwards the
    // worker touches neither the task nor this runner.
    void Stop();
    void SetStopGracePeriod(std::chrono::milliseconds grace) { m_stopGrace = grace; }

    // One chunk of converter output (NUL-terminated): logs the lines it completes and passes the
    // latest status line to the task. Worker thread only while a run is going.
    void ParseOutput(const char* chunk);

private:
    // The worker's body: 0 when the converter's output was read to its end, -1 / -2 when a
    // pipe could not be created, -3 when the converter could not be started.
    int Run();
    void ReadOutput();
    void DrainOutput();
    void ParseLines(const std::vector<std::string>& lines);
    // The outcome of a converter that ended without saying one: its named temporary file goes,
    // and the reason is how it ended.
    CRunOutcome Unsaid(int exitCode);
    void Finish(int exitCode, CRunOutcome outcome);
    void Log(const std::string& text) const;
    bool WaitForWorker(std::chrono::milliseconds timeout);

    int m_nRun = 0; // the run's number in the log; written by Launch before the worker starts
    CConvertTask* m_pTask = nullptr;
    std::string m_strCommandLine;
    std::vector<std::string> m_args;

    ChildFactory m_childFactory;
    std::unique_ptr<IChildProcess> m_pChild;
    std::thread m_worker;
    std::thread m_watchdog;
    std::chrono::milliseconds m_stopGrace{5000};
    // Set by Stop, read by the worker once its converter runs: a stop that came before the
    // converter existed still reaches it.
    std::atomic<bool> m_bStopRequested{false};
    std::mutex m_workerMutex;
    std::condition_variable m_workerDone;
    bool m_bWorkerDone = false;

    // Worker only while a run is going.
    COutputLineSplitter m_splitter;
    CResultReader m_results;
};
