#include "engine/posix_child_process.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <linux/close_range.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The child's end of the exec report: a failed exec writes its errno there.
constexpr int EXEC_FAILED_STATUS = 127;

void CloseFd(int& fd) {
    if (fd >= 0) {
        close(fd);
        fd = -1;
    }
}

int DecodeStatus(const siginfo_t& info) {
    if (info.si_code == CLD_EXITED) {
        return info.si_status;
    }
    return 128 + info.si_status;
}

// Between fork and exec: only calls that are safe in the child of a threaded process.
[[noreturn]] void BecomeChild(char* const* argv, pid_t parent, int input, int output, int result,
                              int execReport) {
    // Its own process group (id = its pid), so a stop reaches the converter and its ffmpeg.
    setpgid(0, 0);
    // SIGKILL when the thread that started it ends, whatever ended it; asked before exec and
    // checked against the parent's pid taken before the fork, so no death slips in between.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) {
        _exit(EXEC_FAILED_STATUS);
    }
    // Signals our own process may ignore or block must not carry over to the converter.
    for (const int sig : {SIGPIPE, SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGCHLD}) {
        signal(sig, SIG_DFL);
    }
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    // The exec report's descriptor is above RESULT_FD, so these never land on it.
    dup2(input, STDIN_FILENO);
    dup2(output, STDOUT_FILENO);
    dup2(output, STDERR_FILENO);
    dup2(result, IChildProcess::RESULT_FD);
    // dup2 onto itself keeps close-on-exec; the channel must reach the converter.
    fcntl(IChildProcess::RESULT_FD, F_SETFD, 0);
    // Whatever else this process has open without close-on-exec stays here.
    syscall(SYS_close_range, IChildProcess::RESULT_FD + 1, ~0U, CLOSE_RANGE_CLOEXEC);
    fcntl(execReport, F_SETFD, FD_CLOEXEC);
    execv(argv[0], argv);
    const int nError = errno;
    [[maybe_unused]] const ssize_t n = write(execReport, &nError, sizeof nError);
    _exit(EXEC_FAILED_STATUS);
}

} // namespace

CPosixChildProcess::~CPosixChildProcess() {
    if (m_pid > 0) {
        kill(-m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
    }
    ClosePipes();
}

int CPosixChildProcess::Start(const std::vector<std::string>& args) {
    // O_CLOEXEC: no other child of ours, started by any thread, inherits these ends.
    int output[2];
    int result[2];
    if (pipe2(output, O_CLOEXEC) != 0) {
        return START_ERROR_OUTPUT_PIPE;
    }
    m_nOutputRead = output[0];
    m_nOutputWrite = output[1];
    if (pipe2(result, O_CLOEXEC) != 0) {
        ClosePipes();
        return START_ERROR_OUTPUT_PIPE;
    }
    m_nResultRead = result[0];
    m_nResultWrite = result[1];
    int input[2];
    if (pipe2(input, O_CLOEXEC) != 0) {
        ClosePipes();
        return START_ERROR_INPUT_PIPE;
    }
    m_nInputRead = input[0];
    m_nInputWrite = input[1];
    if (Spawn(args) != 0) {
        ClosePipes();
        return START_ERROR_PROCESS;
    }
    // The converter holds these ends now; our copies would keep the output from ever ending.
    CloseFd(m_nInputRead);
    CloseFd(m_nOutputWrite);
    CloseFd(m_nResultWrite);
    return 0;
}

int CPosixChildProcess::Spawn(const std::vector<std::string>& args) {
    if (args.empty()) {
        return -1;
    }
    std::vector<char*> argv;
    for (const auto& arg : args) {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);
    int execReport[2];
    // Above the descriptors the child sets up, so that none of its dup2 calls replaces it.
    if (pipe2(execReport, O_CLOEXEC) != 0) {
        return -1;
    }
    const int nReportWrite = fcntl(execReport[1], F_DUPFD_CLOEXEC, RESULT_FD + 1);
    close(execReport[1]);
    if (nReportWrite < 0) {
        close(execReport[0]);
        return -1;
    }
    const pid_t parent = getpid();
    // Held across the fork, so Signal never sees a pid that is not yet in its own group.
    std::unique_lock<std::mutex> guard(m_pidMutex);
    const pid_t pid = fork();
    if (pid == 0) {
        BecomeChild(argv.data(), parent, m_nInputRead, m_nOutputWrite, m_nResultWrite,
                    nReportWrite);
    }
    close(nReportWrite);
    if (pid < 0) {
        close(execReport[0]);
        return -1;
    }
    // Both sides set the group, so it is there before either goes on.
    setpgid(pid, pid);
    m_pid = pid;
    guard.unlock();
    int nError = 0;
    ssize_t nRead = 0;
    do {
        nRead = read(execReport[0], &nError, sizeof nError);
    } while (nRead < 0 && errno == EINTR);
    close(execReport[0]);
    if (nRead == static_cast<ssize_t>(sizeof nError)) {
        Wait();
        return -1;
    }
    return 0;
}

int CPosixChildProcess::Read(char* buffer, int size, Channel& channel) {
    for (;;) {
        pollfd fds[2] = {{m_nOutputRead, POLLIN, 0}, {m_nResultRead, POLLIN, 0}};
        if (m_nOutputRead < 0 && m_nResultRead < 0) {
            return 0;
        }
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return -1;
        }
        // The result channel first: its records are few and the outcome must not wait.
        for (const int nIndex : {1, 0}) {
            if ((fds[nIndex].revents & (POLLIN | POLLHUP | POLLERR)) == 0) {
                continue;
            }
            int& fd = nIndex == 0 ? m_nOutputRead : m_nResultRead;
            const ssize_t n = read(fd, buffer, static_cast<size_t>(size));
            if (n > 0) {
                channel = nIndex == 0 ? CHANNEL_OUTPUT : CHANNEL_RESULT;
                return static_cast<int>(n);
            }
            if (n == 0) {
                CloseFd(fd);
            } else if (errno != EINTR) {
                return -1;
            }
        }
    }
}

void CPosixChildProcess::Signal(int signal) {
    const std::lock_guard<std::mutex> guard(m_pidMutex);
    if (m_pid > 0) {
        kill(-m_pid, signal);
    }
}

int CPosixChildProcess::Wait() {
    if (m_pid <= 0) {
        return -1;
    }
    // Wait without reaping first: while the child is a zombie its id cannot be reused, so
    // Signal stays safe until m_pid is cleared below.
    siginfo_t info{};
    int rc = 0;
    do {
        rc = waitid(P_PID, static_cast<id_t>(m_pid), &info, WEXITED | WNOWAIT);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        return -1;
    }
    {
        const std::lock_guard<std::mutex> guard(m_pidMutex);
        waitpid(m_pid, nullptr, 0);
        m_pid = 0;
    }
    ClosePipes();
    return DecodeStatus(info);
}

void CPosixChildProcess::ClosePipes() {
    for (int* fd : {&m_nOutputRead, &m_nOutputWrite, &m_nResultRead, &m_nResultWrite, &m_nInputRead,
                    &m_nInputWrite}) {
        CloseFd(*fd);
    }
}
