#include "converter/ffmpeg_supervisor.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sstream>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// ffmpeg normally closes its file at once after a stop; one that does not is killed well
// before the engine's own 5 s grace runs out, so the temporary file is still removed.
constexpr int STOP_GRACE_SECONDS = 3;

bool IsExecutableFile(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           access(path.c_str(), X_OK) == 0;
}

void Report(const std::string& message) {
    const std::string line = "convert: " + message + "\n";
    fputs(line.c_str(), stderr);
}

timespec Now() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now;
}

// Time left until deadline, zero when it has passed.
timespec Remaining(const timespec& deadline) {
    const timespec now = Now();
    long long nanos =
        (deadline.tv_sec - now.tv_sec) * 1000000000LL + deadline.tv_nsec - now.tv_nsec;
    if (nanos < 0) {
        nanos = 0;
    }
    return timespec{static_cast<time_t>(nanos / 1000000000LL),
                    static_cast<long>(nanos % 1000000000LL)};
}

} // namespace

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
    // Stop signals and the child's end are taken in Wait, one at a time. An inherited
    // SIG_IGN for SIGCHLD would have the child reaped behind our back.
    signal(SIGCHLD, SIG_DFL);
    sigemptyset(&m_waitedSignals);
    for (const int nSignal : {SIGTERM, SIGINT, SIGHUP, SIGCHLD}) {
        sigaddset(&m_waitedSignals, nSignal);
    }
    sigprocmask(SIG_BLOCK, &m_waitedSignals, &m_originalMask);
    return 0;
}

int CFfmpegSupervisor::Run(const std::string& program, const std::vector<std::string>& arguments,
                           const std::string& partialPath, const std::string& outputPath) {
    const pid_t pid = Start(program, arguments);
    if (pid < 0) {
        unlink(partialPath.c_str());
        return EXIT_NOT_FOUND;
    }
    return Finish(Wait(pid), partialPath, outputPath);
}

pid_t CFfmpegSupervisor::Start(const std::string& program,
                               const std::vector<std::string>& arguments) {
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

// Waits for ffmpeg to end, passing the first stop signal on; returns its wait status.
int CFfmpegSupervisor::Wait(pid_t pid) {
    timespec deadline{};
    bool bKilled = false;
    for (;;) {
        siginfo_t info{};
        int nSignal = 0;
        if (m_nStopSignal != 0 && !bKilled) {
            const timespec remaining = Remaining(deadline);
            nSignal = sigtimedwait(&m_waitedSignals, &info, &remaining);
        } else {
            nSignal = sigwaitinfo(&m_waitedSignals, &info);
        }
        if (nSignal < 0) {
            if (errno == EAGAIN) {
                kill(pid, SIGKILL);
                bKilled = true;
            }
            continue;
        }
        if (nSignal == SIGCHLD) {
            int nStatus = 0;
            if (waitpid(pid, &nStatus, WNOHANG) == pid) {
                return nStatus;
            }
            continue;
        }
        if (m_nStopSignal == 0) {
            m_nStopSignal = nSignal;
            // ffmpeg stops cleanly on SIGTERM and SIGINT; it has no handler for SIGHUP.
            kill(pid, nSignal == SIGHUP ? SIGTERM : nSignal);
            deadline = Now();
            deadline.tv_sec += STOP_GRACE_SECONDS;
        }
    }
}

int CFfmpegSupervisor::Finish(int nStatus, const std::string& partialPath,
                              const std::string& outputPath) {
    const int nExit =
        WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : EXIT_SIGNAL_BASE + WTERMSIG(nStatus);
    if (m_nStopSignal != 0 || nExit != 0) {
        unlink(partialPath.c_str());
        return m_nStopSignal != 0 ? EXIT_SIGNAL_BASE + m_nStopSignal : nExit;
    }
    if (rename(partialPath.c_str(), outputPath.c_str()) != 0) {
        const int nError = errno;
        unlink(partialPath.c_str());
        Report(nError == ENOENT
                   ? "ffmpeg wrote no output file"
                   : "cannot move the finished file to " + outputPath + ": " + strerror(nError));
        return EXIT_FAILED;
    }
    return 0;
}
