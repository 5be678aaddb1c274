/*
 * Tells files left by a dead run from those in use by two signs: a mark in the file and a flock on
 * it. Makers lock before they mark, and the lock goes when the last descriptor of that open
 * closes. Removal goes the other way: open, check the mark, then try the lock, and unlink only
 * when both agree.
 */
#include "converter/file_mark.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

constexpr const char* PARTIAL_ATTRIBUTE = "user.brimvale.partial";
constexpr std::string_view CLAIM_TEXT =
    "Brimvale: this name is held for a conversion that is still being written.\n";

// Opens path to look at it without following a link or waiting on a FIFO; -1 for anything but
// a regular file.
int OpenRegular(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct stat info {};
    if (fd >= 0 && (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))) {
        close(fd);
        return -1;
    }
    return fd;
}

bool HasClaimText(int fd) {
    // The spare byte exposes a longer file: one that merely begins with the text reads as size + 1
    // and fails the comparison.
    char buffer[CLAIM_TEXT.size() + 1];
    const ssize_t n = pread(fd, buffer, sizeof buffer, 0);
    return n == static_cast<ssize_t>(CLAIM_TEXT.size()) &&
           std::string_view(buffer, static_cast<size_t>(n)) == CLAIM_TEXT;
}

// Removes path, opened at fd and found marked, when no convert holds its lock.
bool RemoveIfUnlocked(const std::string& path, int fd) {
    // LOCK_NB makes a held lock fail at once instead of waiting for its owner. The descriptor is
    // closed here whatever the result, so callers must not use it again.
    const bool bRemoved = flock(fd, LOCK_EX | LOCK_NB) == 0 && unlink(path.c_str()) == 0;
    close(fd);
    return bRemoved;
}

} // namespace

void CFileMark::MarkPartial(int fd) {
    // Marked before it was locked, the file would briefly look stale to another process.
    flock(fd, LOCK_EX | LOCK_NB);
    fsetxattr(fd, PARTIAL_ATTRIBUTE, "1", 1, 0);
}

int CFileMark::Claim(const std::string& path) {
    const int fd = open(path.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0666);
    if (fd < 0) {
        return -1;
    }
    flock(fd, LOCK_EX | LOCK_NB);
    [[maybe_unused]] const ssize_t n = write(fd, CLAIM_TEXT.data(), CLAIM_TEXT.size());
    // The caller must keep this descriptor open for as long as the claim should hold.
    return fd;
}

bool CFileMark::RemoveStalePartial(const std::string& path) {
    const int fd = OpenRegular(path);
    if (fd < 0) {
        return false;
    }
    char value[1];
    // A missing attribute gives -1, as does a value longer than one byte.
    if (fgetxattr(fd, PARTIAL_ATTRIBUTE, value, sizeof value) != 1) {
        close(fd);
        return false;
    }
    return RemoveIfUnlocked(path, fd);
}

bool CFileMark::RemoveStaleClaim(const std::string& path) {
    const int fd = OpenRegular(path);
    if (fd < 0) {
        return false;
    }
    if (!HasClaimText(fd)) {
        close(fd);
        return false;
    }
    return RemoveIfUnlocked(path, fd);
}
