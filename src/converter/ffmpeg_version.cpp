/*
 * Runs the given program with -version, its stdout and stderr joined in one pipe, and keeps the
 * first line of what it writes; Describe puts that line, or a notice that there is none, into one
 * printable sentence.
 */
#include "converter/ffmpeg_version.h"

#include <cerrno>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// A line longer than this is no version line; the rest is still read so ffmpeg can finish.
constexpr size_t MAX_LINE = 1000;

} // namespace

std::string CFfmpegVersion::ReadFirstLine(const std::string& program) {
    int output[2];
    if (program.empty() || pipe2(output, O_CLOEXEC) != 0) {
        return "";
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    // The duplicates stay open across the exec, while both pipe descriptors themselves close there
    // through O_CLOEXEC.
    posix_spawn_file_actions_adddup2(&actions, output[1], STDERR_FILENO);
    const char* argv[] = {program.c_str(), "-version", nullptr};
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr,
                               const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    // While we held this write end, read would never report the end of the output.
    close(output[1]);
    std::string line;
    bool bLineEnded = false;
    char buffer[4096];
    ssize_t n = 0;
    while (rc == 0 &&
           ((n = read(output[0], buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR))) {
        for (ssize_t i = 0; i < n && !bLineEnded; ++i) {
            bLineEnded = buffer[i] == '\n' || buffer[i] == '\r';
            // A longer line is cut, not dropped: of 1200 characters the first 1000 are returned.
            if (!bLineEnded && line.size() < MAX_LINE) {
                line += buffer[i];
            }
        }
    }
    close(output[0]);
    if (rc == 0) {
        // Reaps the child; its exit status is ignored, so a failing program's first line still
        // counts.
        waitpid(pid, nullptr, 0);
    }
    return line;
}

std::string CFfmpegVersion::Describe(const std::string& program) {
    if (program.empty()) {
        return "ffmpeg: not found (set BRIMVALE_FFMPEG or put ffmpeg on PATH)";
    }
    const std::string line = ReadFirstLine(program);
    return "ffmpeg " + program + ": " + (line.empty() ? "gives no version line" : line);
}
