// The converter as a child process: started with an argument vector, its standard output and
// standard error read as one stream. The runner uses it; tests may put a fake in its place.
#pragma once

#include <string>
#include <vector>

class IChildProcess {
public:
    static constexpr int START_ERROR_OUTPUT_PIPE = -1;
    static constexpr int START_ERROR_INPUT_PIPE = -2;
    static constexpr int START_ERROR_PROCESS = -3;

    virtual ~IChildProcess() = default;

    // Starts args[0] (an absolute path) with args as its argument vector, never through a shell.
    // 0, or one of the START_ERROR_ codes.
    virtual int Start(const std::vector<std::string>& args) = 0;
    // Blocks until output is there: the number of bytes read into buffer (at most size), 0 once
    // every writer of the output has gone, -1 on a read failure.
    virtual int Read(char* buffer, int size) = 0;
    // Sends the signal to the child's process group; may be called from another thread while
    // Read or Wait blocks. Does nothing before Start and after Wait.
    virtual void Signal(int signal) = 0;
    // Waits for the child to end: its exit status, 128 + the signal when a signal ended it,
    // -1 when there is no child to wait for.
    virtual int Wait() = 0;
};
