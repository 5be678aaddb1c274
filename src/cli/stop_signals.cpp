/*
 * Installs one handler for the three stop signals; nothing here clears its flag once set.
 */
#include "cli/stop_signals.h"

#include <csignal>

std::atomic<bool> CStopSignals::s_bRequested{false};

void CStopSignals::Install() {
    for (const int nSignal : {SIGINT, SIGTERM, SIGHUP}) {
        std::signal(nSignal, OnSignal);
    }
}

void CStopSignals::OnSignal(int) {
    s_bRequested = true;
}
