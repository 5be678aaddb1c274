// Runs ffmpeg as the child of `convert` and watches over it: the output appears only when the
// run succeeds, a stop is passed on once, and neither process outlives its parent. Used by
// convert's main.
#pragma once

#include <csignal>
#include <string>
#include <sys/types.h>
#include <vector>

class CFfmpegSupervisor {
public:
    static constexpr int EXIT_FAILED = 1;
    static constexpr int EXIT_NOT_FOUND = 127;
    static constexpr int EXIT_SIGNAL_BASE = 128;

    // $BRIMVALE_FFMPEG when set, else the first executable ffmpeg on PATH; empty when none.
    static std::string FindFfmpeg();

    // Asks to be ended with the parent and holds back stop signals for Run. Call before any
    // work a stop must undo; returns -1 when the parent is already gone.
    int Prepare();

    // Runs program with arguments (arguments[0] is its name), ffmpeg writing partialPath; on
    // success renames partialPath to outputPath, otherwise removes it. Returns convert's exit
    // status: ffmpeg's, 128 + the signal after a stop, 127 when ffmpeg cannot be started.
    int Run(const std::string& program, const std::vector<std::string>& arguments,
            const std::string& partialPath, const std::string& outputPath);

private:
    pid_t Start(const std::string& program, const std::vector<std::string>& arguments);
    int Wait(pid_t pid);
    int Finish(int nStatus, const std::string& partialPath, const std::string& outputPath);

    sigset_t m_originalMask{};
    sigset_t m_waitedSignals{};
    int m_nStopSignal = 0; // the first stop signal received, 0 when none
};
