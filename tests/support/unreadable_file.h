// What may stand where a settings or catalogue file belongs and must never be read as one: a
// FIFO nobody writes to, a link to /dev/zero, a folder, and a file over the size cap (sparse,
// so it costs no disk). The readers' tests put each in a file's place.
#pragma once

#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace testsupport {

enum class UnreadableKind { Fifo, EndlessDevice, Folder, Huge };

struct UnreadableCase {
    const char* name;
    UnreadableKind kind;
};

inline constexpr UnreadableCase kUnreadableCases[] = {
    {"fifo", UnreadableKind::Fifo},
    {"dev_zero", UnreadableKind::EndlessDevice},
    {"folder", UnreadableKind::Folder},
    {"huge", UnreadableKind::Huge},
};

// Replaces whatever is at path; false when the thing could not be made.
inline bool MakeUnreadable(const std::string& path, UnreadableKind kind) {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
    switch (kind) {
    case UnreadableKind::Fifo:
        return mkfifo(path.c_str(), 0600) == 0;
    case UnreadableKind::EndlessDevice:
        return symlink("/dev/zero", path.c_str()) == 0;
    case UnreadableKind::Folder:
        return std::filesystem::create_directory(path, ec);
    case UnreadableKind::Huge: {
        // Well past any cap on what a settings file may hold.
        const int fd = open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC | O_CLOEXEC, 0600);
        const bool bMade = fd >= 0 && ftruncate(fd, 64 * 1024 * 1024) == 0;
        if (fd >= 0) {
            close(fd);
        }
        return bMade;
    }
    }
    return false;
}

} // namespace testsupport
