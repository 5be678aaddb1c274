#include "converter/ffmpeg_supervisor.h"

#include "platform/file_util.h"
#include "protocol/converter_prefix.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <sstream>
#include <sys/eventfd.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace {

// ffmpeg normally closes its file at once after a stop; one that does not is killed well
// before the engine's own 5 s grace runs out, so the temporary file is still removed.
constexpr int STOP_GRACE_MILLISECONDS = 3000;
// A line longer than this without an end is passed on as it stands.
constexpr size_t MAX_PENDING = 4096;

double Seconds(const timeval& time) {
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
}

bool IsExecutableFile(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           access(path.c_str(), X_OK) == 0;
}

long long NowMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000LL + now.tv_nsec / 1000000;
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
    // The engine's runner asks for the parent-death signal between fork and exec, where no
    // parent's death can slip by; started by hand we ask now, with SIGTERM, a stop like any
    // other, so the temporary file goes too.
    if (int nSignal = 0; prctl(PR_GET_PDEATHSIG, &nSignal) == 0 && nSignal == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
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
    std::vector<CChild> children(1);
    if (!StartChild(program, arguments, inheritedFd, children.front())) {
        return NOT_STARTED;
    }
    Supervise(children, [&](size_t, const std::string& line) { return filter(line); });
    return children.front().m_nStatus;
}

std::vector<int>
CFfmpegSupervisor::RunTogether(const std::string& program,
                               const std::vector<std::vector<std::string>>& argumentSets,
                               const IndexedLineFilter& filter) {
    std::vector<CChild> children(argumentSets.size());
    for (size_t i = 0; i < argumentSets.size(); ++i) {
        if (!StartChild(program, argumentSets[i], -1, children[i])) {
            // The others are of no use without this one.
            children.resize(i);
            for (const auto& child : children) {
                kill(child.m_pid, SIGKILL);
            }
            Supervise(children, filter);
            return {};
        }
    }
    Supervise(children, filter);
    std::vector<int> statuses;
    for (const auto& child : children) {
        statuses.push_back(child.m_nStatus);
    }
    return statuses;
}

bool CFfmpegSupervisor::RunAside(std::function<void()> work) {
    if (IsStopRequested()) {
        return false;
    }
    // The descriptor that says the work is done belongs to the work as much as to us: a work
    // left behind after a stop may still write to it.
    struct CDoneFd {
        int m_nFd = -1;
        ~CDoneFd() {
            if (m_nFd >= 0) {
                close(m_nFd);
            }
        }
    };
    const auto done = std::make_shared<CDoneFd>();
    done->m_nFd = eventfd(0, EFD_CLOEXEC);
    std::thread worker;
    const auto shared = std::make_shared<std::function<void()>>(std::move(work));
    try {
        if (done->m_nFd < 0) {
            throw std::system_error(errno, std::generic_category());
        }
        worker = std::thread([done, shared] {
            (*shared)();
            const uint64_t nOne = 1;
            [[maybe_unused]] const ssize_t nWritten = write(done->m_nFd, &nOne, sizeof nOne);
        });
    } catch (const std::system_error&) {
        // Without a thread the work runs here, where only a stop that ends the process reaches.
        (*shared)();
        return true;
    }
    for (;;) {
        pollfd fds[2] = {{m_nSignalFd, POLLIN, 0}, {done->m_nFd, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) {
            continue;
        }
        if ((fds[1].revents & POLLIN) != 0) {
            worker.join();
            return true;
        }
        if (IsStopRequested()) {
            // It may wait on the source for good; the process ends without it.
            worker.detach();
            m_bWorkLeftBehind = true;
            return false;
        }
    }
}

bool CFfmpegSupervisor::IsStopRequested() {
    std::vector<CChild> none;
    TakeSignals(none);
    return m_nStopSignal != 0;
}

bool CFfmpegSupervisor::StartChild(const std::string& program,
                                   const std::vector<std::string>& arguments, int inheritedFd,
                                   CChild& child) {
    int output[2];
    if (pipe2(output, O_CLOEXEC) != 0) {
        m_startError = {REASON_FFMPEG_NOT_STARTED, {program, strerror(errno)}};
        return false;
    }
    child.m_pid = Start(program, arguments, inheritedFd, output[1]);
    close(output[1]);
    if (child.m_pid < 0) {
        close(output[0]);
        return false;
    }
    child.m_nOutputFd = output[0];
    return true;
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
        m_startError = {REASON_FFMPEG_NOT_STARTED, {program, strerror(errno)}};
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
        m_startError = {REASON_FFMPEG_NOT_STARTED, {program, strerror(errno)}};
        return -1;
    }
    int nError = 0;
    const ssize_t nRead = read(execPipe[0], &nError, sizeof nError);
    close(execPipe[0]);
    if (nRead == static_cast<ssize_t>(sizeof nError)) {
        waitpid(pid, nullptr, 0);
        m_startError = {REASON_FFMPEG_NOT_STARTED, {program, strerror(nError)}};
        return -1;
    }
    return pid;
}

void CFfmpegSupervisor::Supervise(std::vector<CChild>& children, const IndexedLineFilter& filter) {
    bool bKilled = false;
    long long llDeadline = 0;
    // A stop taken while no ffmpeg ran (IsStopRequested between two runs) is these ones'.
    m_bStopPassed = false;
    if (m_nStopSignal != 0) {
        PassStop(children);
        llDeadline = NowMilliseconds() + STOP_GRACE_MILLISECONDS;
    }
    const auto isGoing = [](const CChild& child) {
        return child.m_bOutputOpen || !child.m_bExited;
    };
    while (std::any_of(children.begin(), children.end(), isGoing)) {
        int nTimeout = -1;
        if (m_bStopPassed && !bKilled) {
            nTimeout = static_cast<int>(std::max(0LL, llDeadline - NowMilliseconds()));
        }
        std::vector<pollfd> fds = {{m_nSignalFd, POLLIN, 0}};
        std::vector<size_t> polled;
        for (size_t i = 0; i < children.size(); ++i) {
            if (children[i].m_bOutputOpen) {
                fds.push_back({children[i].m_nOutputFd, POLLIN, 0});
                polled.push_back(i);
            }
        }
        const int nReady = poll(fds.data(), fds.size(), nTimeout);
        if (nReady < 0) {
            continue;
        }
        if (nReady == 0) {
            // Only children not yet reaped: their process ids cannot have been given to another.
            for (const auto& child : children) {
                if (!child.m_bExited) {
                    kill(child.m_pid, SIGKILL);
                }
            }
            bKilled = true;
            continue;
        }
        if ((fds[0].revents & POLLIN) != 0) {
            const bool bWasStopped = m_bStopPassed;
            TakeSignals(children);
            if (!bWasStopped && m_bStopPassed) {
                llDeadline = NowMilliseconds() + STOP_GRACE_MILLISECONDS;
            }
        }
        for (size_t k = 0; k < polled.size(); ++k) {
            if ((fds[k + 1].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
                ReadOutput(children[polled[k]], polled[k], filter);
            }
        }
    }
    m_cpuSeconds.clear();
    for (const auto& child : children) {
        m_cpuSeconds.push_back(child.m_dCpuSeconds);
    }
}

void CFfmpegSupervisor::ReadOutput(CChild& child, size_t nChild, const IndexedLineFilter& filter) {
    char buffer[4096];
    const ssize_t n = read(child.m_nOutputFd, buffer, sizeof buffer);
    if (n > 0) {
        PassOn(child, nChild, std::string(buffer, static_cast<size_t>(n)), filter);
    } else if (n == 0 || errno != EINTR) {
        child.m_bOutputOpen = false;
        close(child.m_nOutputFd);
        if (const auto text = filter(nChild, child.m_strPending);
            !child.m_strPending.empty() && text) {
            CFileUtil::WriteAll(STDERR_FILENO, *text + "\n");
        }
        child.m_strPending.clear();
    }
}

void CFfmpegSupervisor::TakeSignals(std::vector<CChild>& children) {
    signalfd_siginfo info{};
    while (read(m_nSignalFd, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
        const int nSignal = static_cast<int>(info.ssi_signo);
        if (nSignal == SIGCHLD) {
            // One notice may stand for several children that ended.
            for (auto& child : children) {
                rusage usage{};
                if (!child.m_bExited &&
                    wait4(child.m_pid, &child.m_nStatus, WNOHANG, &usage) == child.m_pid) {
                    child.m_bExited = true;
                    child.m_dCpuSeconds = Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
                }
            }
            continue;
        }
        if (m_nStopSignal == 0) {
            m_nStopSignal = nSignal;
        }
        if (!children.empty() && !m_bStopPassed) {
            PassStop(children);
        }
    }
}

void CFfmpegSupervisor::PassStop(const std::vector<CChild>& children) {
    // ffmpeg stops cleanly on SIGTERM and SIGINT; it has no handler for SIGHUP.
    for (const auto& child : children) {
        if (!child.m_bExited) {
            kill(child.m_pid, m_nStopSignal == SIGHUP ? SIGTERM : m_nStopSignal);
        }
    }
    m_bStopPassed = true;
}

// Passes every complete line on at once, with its own ending, so progress keeps flowing.
void CFfmpegSupervisor::PassOn(CChild& child, size_t nChild, const std::string& text,
                               const IndexedLineFilter& filter) {
    std::string& pending = child.m_strPending;
    pending += text;
    std::string passed;
    size_t start = 0;
    for (size_t end = pending.find_first_of("\r\n"); end != std::string::npos;
         end = pending.find_first_of("\r\n", start)) {
        if (const auto line = filter(nChild, pending.substr(start, end - start))) {
            passed += *line + pending[end];
        }
        start = end + 1;
    }
    pending.erase(0, start);
    if (pending.size() > MAX_PENDING) {
        if (const auto line = filter(nChild, pending)) {
            passed += *line + "\n";
        }
        pending.clear();
    }
    CFileUtil::WriteAll(STDERR_FILENO, passed);
}
