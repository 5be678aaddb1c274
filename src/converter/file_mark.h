// How convert knows its own files again: a partial file it writes, and an empty claim on an
// output's name where the file system can neither link nor rename without replacing. Each is
// locked (flock) by the convert that writes it, for as long as it does, and carries a mark of
// ours: an extended attribute on a partial (where the file system keeps them), a fixed text in
// a claim. Only a marked file whose lock is free is stale. Used by CTemporaryOutput, which makes
// them, and CPartialFileSweeper, which removes what a killed run left.
#pragma once

#include <string>

class CFileMark {
public:
    // Locks and marks the partial file open at fd, as far as its file system allows.
    static void MarkPartial(int fd);
    // Creates path as a claim (O_CREAT | O_EXCL), locked and marked: its descriptor, or -1 with
    // errno set (EEXIST when the name is taken).
    static int Claim(const std::string& path);
    // Removes path when it is a stale partial / a stale claim; whether it did.
    static bool RemoveStalePartial(const std::string& path);
    static bool RemoveStaleClaim(const std::string& path);
};
