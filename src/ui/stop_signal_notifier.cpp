#include "ui/stop_signal_notifier.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int kStopSignals[] = {SIGTERM, SIGHUP, SIGINT};

} // namespace

int CStopSignalNotifier::s_nWriteFd = -1;

CStopSignalNotifier::CStopSignalNotifier() {
    int fds[2] = {-1, -1};
    // Close-on-exec, so no converter holds the pipe; non-blocking, so a flood of signals never
    // blocks the handler.
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        return;
    }
    m_nReadFd = fds[0];
    s_nWriteFd = fds[1];
    m_pNotifier = new QSocketNotifier(m_nReadFd, QSocketNotifier::Read, this);
    connect(m_pNotifier, &QSocketNotifier::activated, this, [this] { OnReadable(); });
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int nSignal : kStopSignals) {
        sigaction(nSignal, &action, nullptr);
    }
}

CStopSignalNotifier::~CStopSignalNotifier() {
    if (!IsInstalled()) {
        return;
    }
    for (const int nSignal : kStopSignals) {
        std::signal(nSignal, SIG_DFL);
    }
    close(s_nWriteFd);
    s_nWriteFd = -1;
    close(m_nReadFd);
}

void CStopSignalNotifier::OnSignal(int nSignal) {
    const int nSavedErrno = errno;
    const char number = static_cast<char>(nSignal);
    // Nothing to do when the pipe is full: the window has signals enough to read already.
    [[maybe_unused]] const ssize_t nWritten = write(s_nWriteFd, &number, 1);
    errno = nSavedErrno;
}

void CStopSignalNotifier::OnReadable() {
    char number = 0;
    while (read(m_nReadFd, &number, 1) == 1) {
        emit Requested(number);
    }
}
