// The signals that stop brimvale-cli's runs: Ctrl-C (SIGINT), SIGTERM and SIGHUP (its terminal
// closed). Each only sets a flag; convert and batch poll it and stop their queue, so every run
// ends through the engine and no converter outlives the program.
#pragma once

#include <atomic>

class CStopSignals {
public:
    static void Install();
    static bool IsRequested() { return s_bRequested.load(); }

private:
    static void OnSignal(int);
    static std::atomic<bool> s_bRequested;
};
