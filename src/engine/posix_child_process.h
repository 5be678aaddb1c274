// The converter child process on POSIX: fork and exec with an argument vector, stdout and stderr
// on one pipe, the result channel on a pipe of its own, an input pipe that stays open, its own
// process group, and the kernel's promise to end it with the thread that started it. Created by
// the runner.
#pragma once

#include "engine/child_process.h"

#include <mutex>
#include <sys/types.h>

class CPosixChildProcess : public IChildProcess {
public:
    CPosixChildProcess() = default;
    // A child that was never waited for is killed with its process group and reaped, so none is
    // left behind.
    ~CPosixChildProcess() override;
    CPosixChildProcess(const CPosixChildProcess&) = delete;
    CPosixChildProcess& operator=(const CPosixChildProcess&) = delete;

    int Start(const std::vector<std::string>& args) override;
    int Read(char* buffer, int size, Channel& channel) override;
    void Signal(int signal) override;
    int Wait() override;

private:
    int Spawn(const std::vector<std::string>& args);
    void ClosePipes();

    // The worker thread's, except m_pid.
    int m_nOutputRead = -1;
    int m_nOutputWrite = -1;
    int m_nResultRead = -1;
    int m_nResultWrite = -1;
    int m_nInputRead = -1;
    int m_nInputWrite = -1;
    // Guards m_pid between Signal (any thread) and reaping, so a signal never reaches a process
    // group whose id was handed out again after our child was reaped.
    std::mutex m_pidMutex;
    pid_t m_pid = 0;
};
