// The converter as a child process: started with an argument vector, its standard output and
// standard error read as one stream, and a result channel of its own at descriptor RESULT_FD.
// The runner uses it; tests may put a fake in its place.
#pragma once

#include <string>
#include <vector>

class IChildProcess {
public:
    static constexpr int START_ERROR_OUTPUT_PIPE = -1;
    static constexpr int START_ERROR_INPUT_PIPE = -2;
    static constexpr int START_ERROR_PROCESS = -3;
    // Where the child finds the write end of its result channel.
    static constexpr int RESULT_FD = 3;

    enum Channel { CHANNEL_OUTPUT, CHANNEL_RESULT };

    virtual ~IChildProcess() = default;

    // Starts args[0] (an absolute path) with args as its argument vector, never through a shell.
    // 0, or one of the START_ERROR_ codes.
    virtual int Start(const std::vector<std::string>& args) = 0;
    // Blocks until the output or the result channel has bytes: the number read into buffer (at
    // most size), with channel saying which; 0 once every writer of both has gone, -1 on a read
    // failure.
    virtual int Read(char* buffer, int size, Channel& channel) = 0;
    // Sends the signal to the child's process group; may be called from another thread while
    // Read or Wait blocks. Does nothing before Start and after Wait.
    virtual void Signal(int signal) = 0;
    // Waits for the child to end: its exit status, 128 + the signal when a signal ended it,
    // -1 when there is no child to wait for.
    virtual int Wait() = 0;
};
