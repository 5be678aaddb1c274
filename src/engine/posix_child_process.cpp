#include "engine/posix_child_process.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

void CloseFd(int& fd) {
    if (fd >= 0) {
        close(fd);
        fd = -1;
    }
}

// Signals our own process may ignore or block must not carry over to the converter.
void ResetSignals(posix_spawnattr_t& attr) {
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attr, &none);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (const int sig : {SIGPIPE, SIGTERM, SIGINT, SIGHUP, SIGQUIT}) {
        sigaddset(&defaults, sig);
    }
    posix_spawnattr_setsigdefault(&attr, &defaults);
}

int DecodeStatus(const siginfo_t& info) {
    if (info.si_code == CLD_EXITED) {
        return info.si_status;
    }
    return 128 + info.si_status;
}

} // namespace

CPosixChildProcess::~CPosixChildProcess() {
    if (m_pid > 0) {
        kill(-m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
    }
    CloseInputPipe();
    CloseOutputPipe();
}

int CPosixChildProcess::Start(const std::vector<std::string>& args) {
    // O_CLOEXEC: no other child of ours, started by any thread, inherits these ends.
    int output[2];
    if (pipe2(output, O_CLOEXEC) != 0) {
        return START_ERROR_OUTPUT_PIPE;
    }
    m_nOutputRead = output[0];
    m_nOutputWrite = output[1];
    int input[2];
    if (pipe2(input, O_CLOEXEC) != 0) {
        CloseOutputPipe();
        return START_ERROR_INPUT_PIPE;
    }
    m_nInputRead = input[0];
    m_nInputWrite = input[1];
    if (Spawn(args) != 0) {
        CloseInputPipe();
        CloseOutputPipe();
        return START_ERROR_PROCESS;
    }
    // The converter holds these ends now; our copies would keep the output from ever ending.
    CloseFd(m_nInputRead);
    CloseFd(m_nOutputWrite);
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

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, m_nInputRead, STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, m_nOutputWrite, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, m_nOutputWrite, STDERR_FILENO);
    // Whatever else this process has open without close-on-exec stays here.
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);

    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // Its own process group (id = its pid), so a stop reaches the converter and its ffmpeg.
    posix_spawnattr_setpgroup(&attr, 0);
    ResetSignals(attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK |
                                        POSIX_SPAWN_SETSIGDEF);

    pid_t pid = 0;
    const int rc = posix_spawn(&pid, argv[0], &actions, &attr, argv.data(), environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        return -1;
    }
    const std::lock_guard<std::mutex> guard(m_pidMutex);
    m_pid = pid;
    return 0;
}

int CPosixChildProcess::Read(char* buffer, int size) {
    if (m_nOutputRead < 0) {
        return -1;
    }
    for (;;) {
        const ssize_t n = read(m_nOutputRead, buffer, static_cast<size_t>(size));
        if (n >= 0) {
            return static_cast<int>(n);
        }
        if (errno != EINTR) {
            return -1;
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
    CloseInputPipe();
    CloseOutputPipe();
    return DecodeStatus(info);
}

void CPosixChildProcess::CloseInputPipe() {
    CloseFd(m_nInputRead);
    CloseFd(m_nInputWrite);
}

void CPosixChildProcess::CloseOutputPipe() {
    CloseFd(m_nOutputRead);
    CloseFd(m_nOutputWrite);
}
