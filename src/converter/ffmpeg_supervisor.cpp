#include "converter/ffmpeg_supervisor.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <sstream>
#include <sys/prctl.h>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// ffmpeg normally closes its file at once after a stop; one that does not is killed well
// before the engine's own 5 s grace runs out, so the temporary file is still removed.
constexpr int STOP_GRACE_MILLISECONDS = 3000;
// A line longer than this without an end is passed on as it stands.
constexpr size_t MAX_PENDING = 4096;

bool IsExecutableFile(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           access(path.c_str(), X_OK) == 0;
}

void Report(const std::string& message) {
    const std::string line = "convert: " + message + "\n";
    fputs(line.c_str(), stderr);
}

long long NowMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000LL + now.tv_nsec / 1000000;
}

void WriteAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return;
        }
        done += static_cast<size_t>(n);
    }
}

} // namespace

CFfmpegSupervisor::~CFfmpegSupervisor() {
    if (m_nSignalFd >= 0) {
        close(m_nSignalFd);
    }
}

std::string CFfmpegSupervisor::FindFfmpeg() {
    const char* configured = getenv("BRIMVALE_FFMPEG");
    if (configured != nullptr && *configured != '\0') {
        return IsExecutableFile(configured) ? configured : "";
    }
    const char* path = getenv("PATH");
    std::istringstream folders(path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin");
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        const std::string candidate = (folder.empty() ? "." : folder) + "/ffmpeg";
        if (IsExecutableFile(candidate)) {
            return candidate;
        }
    }
    return "";
}

int CFfmpegSupervisor::Prepare() {
    // SIGTERM, a stop like any other, so the temporary file goes too. The second look at the
    // parent catches one that died while the request was being made.
    const pid_t parent = getppid();
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent) {
        return -1;
    }
    // Stop signals and the child's end are read from a descriptor, one at a time. An inherited
    // SIG_IGN for SIGCHLD would have the child reaped behind our back; a reader of our output
    // that went away must not end us before the temporary file is gone.
    signal(SIGCHLD, SIG_DFL);
    signal(SIGPIPE, SIG_IGN);
    sigemptyset(&m_waitedSignals);
    for (const int nSignal : {SIGTERM, SIGINT, SIGHUP, SIGCHLD}) {
        sigaddset(&m_waitedSignals, nSignal);
    }
    sigprocmask(SIG_BLOCK, &m_waitedSignals, &m_originalMask);
    m_nSignalFd = signalfd(-1, &m_waitedSignals, SFD_NONBLOCK | SFD_CLOEXEC);
    return m_nSignalFd >= 0 ? 0 : -1;
}

int CFfmpegSupervisor::Run(const std::string& program, const std::vector<std::string>& arguments,
                           int inheritedFd, const LineFilter& filter) {
    int output[2];
    if (pipe2(output, O_CLOEXEC) != 0) {
        Report(std::string("cannot start ffmpeg: ") + strerror(errno));
        return NOT_STARTED;
    }
    const pid_t pid = Start(program, arguments, inheritedFd, output[1]);
    close(output[1]);
    if (pid < 0) {
        close(output[0]);
        return NOT_STARTED;
    }
    const int nStatus = Supervise(pid, output[0], filter);
    close(output[0]);
    return nStatus;
}

bool CFfmpegSupervisor::IsStopRequested() {
    int nStatus = 0;
    TakeSignals(-1, nStatus);
    return m_nStopSignal != 0;
}

pid_t CFfmpegSupervisor::Start(const std::string& program,
                               const std::vector<std::string>& arguments, int inheritedFd,
                               int outputFd) {
    std::vector<char*> argv;
    for (const auto& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    // The child reports a failed exec through this pipe; a successful exec closes it.
    int execPipe[2];
    if (pipe2(execPipe, O_CLOEXEC) != 0) {
        Report(std::string("cannot start ffmpeg: ") + strerror(errno));
        return -1;
    }
    const pid_t self = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
        close(execPipe[0]);
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != self) {
            _exit(EXIT_FAILED);
        }
        dup2(outputFd, STDOUT_FILENO);
        dup2(outputFd, STDERR_FILENO);
        if (inheritedFd >= 0) {
            fcntl(inheritedFd, F_SETFD, 0);
        }
        signal(SIGPIPE, SIG_DFL);
        sigprocmask(SIG_SETMASK, &m_originalMask, nullptr);
        execv(program.c_str(), argv.data());
        const int nError = errno;
        [[maybe_unused]] const ssize_t nWritten = write(execPipe[1], &nError, sizeof nError);
        _exit(EXIT_NOT_FOUND);
    }
    close(execPipe[1]);
    if (pid < 0) {
        close(execPipe[0]);
        Report(std::string("cannot start ffmpeg: ") + strerror(errno));
        return -1;
    }
    int nError = 0;
    const ssize_t nRead = read(execPipe[0], &nError, sizeof nError);
    close(execPipe[0]);
    if (nRead == static_cast<ssize_t>(sizeof nError)) {
        waitpid(pid, nullptr, 0);
        Report("cannot run " + program + ": " + strerror(nError));
        return -1;
    }
    return pid;
}

// Passes ffmpeg's output on until it ends and ffmpeg has exited; returns its wait status.
int CFfmpegSupervisor::Supervise(pid_t pid, int outputFd, const LineFilter& filter) {
    bool bOutputOpen = true;
    bool bExited = false;
    bool bKilled = false;
    long long llDeadline = 0;
    int nStatus = 0;
    // A stop taken while no ffmpeg ran (IsStopRequested between two runs) is this one's.
    m_bStopPassed = false;
    if (m_nStopSignal != 0) {
        PassStop(pid);
        llDeadline = NowMilliseconds() + STOP_GRACE_MILLISECONDS;
    }
    while (bOutputOpen || !bExited) {
        int nTimeout = -1;
        if (m_bStopPassed && !bKilled) {
            nTimeout = static_cast<int>(std::max(0LL, llDeadline - NowMilliseconds()));
        }
        pollfd fds[2] = {{m_nSignalFd, POLLIN, 0}, {outputFd, POLLIN, 0}};
        const int nReady = poll(fds, bOutputOpen ? 2 : 1, nTimeout);
        if (nReady < 0) {
            continue;
        }
        if (nReady == 0) {
            kill(pid, SIGKILL);
            bKilled = true;
            continue;
        }
        if ((fds[0].revents & POLLIN) != 0) {
            const bool bWasStopped = m_bStopPassed;
            bExited = TakeSignals(bExited ? -1 : pid, nStatus) || bExited;
            if (!bWasStopped && m_bStopPassed) {
                llDeadline = NowMilliseconds() + STOP_GRACE_MILLISECONDS;
            }
        }
        if (bOutputOpen && (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
            char buffer[4096];
            const ssize_t n = read(outputFd, buffer, sizeof buffer);
            if (n > 0) {
                PassOn(std::string(buffer, static_cast<size_t>(n)), filter);
            } else if (n == 0 || errno != EINTR) {
                bOutputOpen = false;
                if (const auto text = filter(m_strPending); !m_strPending.empty() && text) {
                    WriteAll(STDERR_FILENO, *text + "\n");
                }
                m_strPending.clear();
            }
        }
    }
    return nStatus;
}

bool CFfmpegSupervisor::TakeSignals(pid_t pid, int& nStatus) {
    bool bExited = false;
    signalfd_siginfo info{};
    while (read(m_nSignalFd, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
        const int nSignal = static_cast<int>(info.ssi_signo);
        if (nSignal == SIGCHLD) {
            bExited = pid > 0 && waitpid(pid, &nStatus, WNOHANG) == pid;
            continue;
        }
        if (m_nStopSignal == 0) {
            m_nStopSignal = nSignal;
        }
        if (pid > 0 && !m_bStopPassed) {
            PassStop(pid);
        }
    }
    return bExited;
}

void CFfmpegSupervisor::PassStop(pid_t pid) {
    // ffmpeg stops cleanly on SIGTERM and SIGINT; it has no handler for SIGHUP.
    kill(pid, m_nStopSignal == SIGHUP ? SIGTERM : m_nStopSignal);
    m_bStopPassed = true;
}

// Passes every complete line on at once, with its own ending, so progress keeps flowing.
void CFfmpegSupervisor::PassOn(const std::string& text, const LineFilter& filter) {
    m_strPending += text;
    std::string passed;
    size_t start = 0;
    for (size_t end = m_strPending.find_first_of("\r\n"); end != std::string::npos;
         end = m_strPending.find_first_of("\r\n", start)) {
        if (const auto line = filter(m_strPending.substr(start, end - start))) {
            passed += *line + m_strPending[end];
        }
        start = end + 1;
    }
    m_strPending.erase(0, start);
    if (m_strPending.size() > MAX_PENDING) {
        if (const auto line = filter(m_strPending)) {
            passed += *line + "\n";
        }
        m_strPending.clear();
    }
    WriteAll(STDERR_FILENO, passed);
}
