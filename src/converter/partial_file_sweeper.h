// Removes the hidden partial files that earlier runs for the same output left behind when they
// were killed outright (SIGKILL, a crash, the machine's memory running out), so a failed run
// never leaves a file, not even a hidden one. Called by `convert` before it starts ffmpeg.
#pragma once

#include <string>

class CPartialFileSweeper {
public:
    // Removes ".<title>.partial-<pid>.<ext>" beside outputPath for every pid that no longer runs.
    // Returns how many files were removed.
    static int RemoveStale(const std::string& outputPath);
};
