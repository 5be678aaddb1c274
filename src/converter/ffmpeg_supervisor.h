// Runs ffmpeg as the child of `convert` and watches over it: passes every line it writes on
// (through a filter), passes a stop on once, kills an ffmpeg that ignores it, and makes sure
// neither process outlives its parent. Used by convert's main.
#pragma once

#include "protocol/run_reason.h"

#include <csignal>
#include <functional>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

class CFfmpegSupervisor {
public:
    static constexpr int EXIT_FAILED = 1;
    static constexpr int EXIT_NOT_FOUND = 127;
    static constexpr int EXIT_SIGNAL_BASE = 128;
    static constexpr int NOT_STARTED = -1;

    // Given each line of ffmpeg's output without its ending; returns the text to pass on, or
    // nothing to hold the line back.
    using LineFilter = std::function<std::optional<std::string>(const std::string& line)>;
    // The same for several ffmpeg at once, told apart by their number in the order started.
    using IndexedLineFilter =
        std::function<std::optional<std::string>(size_t nChild, const std::string& line)>;

    CFfmpegSupervisor() = default;
    ~CFfmpegSupervisor();
    CFfmpegSupervisor(const CFfmpegSupervisor&) = delete;
    CFfmpegSupervisor& operator=(const CFfmpegSupervisor&) = delete;

    // $BRIMVALE_FFMPEG when set, else the first executable ffmpeg on PATH; empty when none.
    static std::string FindFfmpeg();

    // Asks to be ended with the parent and holds back stop signals for Run. Call before any
    // work a stop must undo; -1 when the signals cannot be read.
    int Prepare();

    // Runs program with arguments (arguments[0] is its name); the child also inherits
    // inheritedFd (-1: none). ffmpeg's output goes through filter to our stderr. Returns ffmpeg's
    // wait status, or NOT_STARTED with GetStartError() saying why. May run one ffmpeg after
    // another; a stop that came in between reaches the next one at once.
    int Run(const std::string& program, const std::vector<std::string>& arguments, int inheritedFd,
            const LineFilter& filter);
    // Runs one ffmpeg for each argument vector at once and watches them all as Run watches one;
    // a stop reaches every one. Their wait statuses in order; none, with GetStartError() saying
    // why and those already started ended, when one could not be started.
    std::vector<int> RunTogether(const std::string& program,
                                 const std::vector<std::vector<std::string>>& argumentSets,
                                 const IndexedLineFilter& filter);
    // Runs work on a thread of its own and waits for it, or for a stop: reading a source can
    // block in the kernel for good (a FIFO nobody writes, a stalled mount), where no stop
    // would reach it. False after a stop; the work then goes on alone until the process ends,
    // so it must own everything it touches.
    bool RunAside(std::function<void()> work);
    // Whether a stop left a work of RunAside going: the process must then end without running
    // the destructors of statics, which that work may still be using.
    bool HasWorkLeftBehind() const { return m_bWorkLeftBehind; }
    // Why the latest ffmpeg could not be started.
    const CRunReason& GetStartError() const { return m_startError; }
    // Whether a stop has come, taking any that is still waiting: the one point where a stop and
    // a finished run are told apart. The signal is GetStopSignal().
    bool IsStopRequested();
    int GetStopSignal() const { return m_nStopSignal; }
    // The processor time (user and system) each ffmpeg of the latest Run or RunTogether took, in
    // the order they were started.
    const std::vector<double>& GetCpuSeconds() const { return m_cpuSeconds; }

private:
    struct CChild {
        pid_t m_pid = -1;
        int m_nOutputFd = -1;
        bool m_bOutputOpen = true;
        bool m_bExited = false; // reaped; m_nStatus holds its wait status
        int m_nStatus = 0;
        double m_dCpuSeconds = 0.0; // reaped: the processor time it took
        std::string m_strPending;   // output after its last line end
    };

    // Starts one ffmpeg on a pipe of its own; false, with m_startError saying why, when it cannot.
    bool StartChild(const std::string& program, const std::vector<std::string>& arguments,
                    int inheritedFd, CChild& child);
    pid_t Start(const std::string& program, const std::vector<std::string>& arguments,
                int inheritedFd, int outputFd);
    // Passes the children's output on until it ends and every one has exited.
    void Supervise(std::vector<CChild>& children, const IndexedLineFilter& filter);
    // Takes the signals that came: reaps the children that ended and passes a stop on.
    void TakeSignals(std::vector<CChild>& children);
    void PassStop(const std::vector<CChild>& children);
    void ReadOutput(CChild& child, size_t nChild, const IndexedLineFilter& filter);
    void PassOn(CChild& child, size_t nChild, const std::string& text,
                const IndexedLineFilter& filter);

    sigset_t m_originalMask{};
    sigset_t m_waitedSignals{};
    int m_nSignalFd = -1;
    int m_nStopSignal = 0; // the first stop signal received, 0 when none
    bool m_bStopPassed = false;
    bool m_bWorkLeftBehind = false;
    std::vector<double> m_cpuSeconds;
    CRunReason m_startError;
};
