#include "converter/ffmpeg_version.h"

#include "engine/posix_child_process.h"

namespace {

// A line longer than this is no version line; the rest is still read so ffmpeg can finish.
constexpr size_t MAX_LINE = 1000;

} // namespace

std::string CFfmpegVersion::ReadFirstLine(const std::string& program) {
    CPosixChildProcess child;
    if (program.empty() || child.Start({program, "-version"}) != 0) {
        return "";
    }
    std::string line;
    bool bLineEnded = false;
    char buffer[4096];
    int n = 0;
    while ((n = child.Read(buffer, sizeof buffer)) > 0) {
        for (int i = 0; i < n && !bLineEnded; ++i) {
            bLineEnded = buffer[i] == '\n' || buffer[i] == '\r';
            if (!bLineEnded && line.size() < MAX_LINE) {
                line += buffer[i];
            }
        }
    }
    child.Wait();
    return line;
}

std::string CFfmpegVersion::Describe(const std::string& program) {
    if (program.empty()) {
        return "ffmpeg: not found (set BRIMVALE_FFMPEG or put ffmpeg on PATH)";
    }
    const std::string line = ReadFirstLine(program);
    return "ffmpeg " + program + ": " + (line.empty() ? "gives no version line" : line);
}
