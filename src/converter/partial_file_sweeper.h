// Removes what earlier runs for the same output left behind when they were killed outright
// (SIGKILL, a crash, the machine's memory running out): their hidden partial files and their
// claims on the output's names. Only files marked as ours whose lock is free go (CFileMark), so
// a user's file of such a name and the file of a run still going stay. Called by `convert`
// before it starts ffmpeg.
#pragma once

#include <string>

class CPartialFileSweeper {
public:
    // Removes the stale ".<title>.partial-<pid>.<ext>" files beside outputPath, and stale claims
    // at outputPath and at the free names the renaming rule (with postfix) gives after it.
    // Returns how many files were removed.
    static int RemoveStale(const std::string& outputPath, const std::string& postfix);
};
