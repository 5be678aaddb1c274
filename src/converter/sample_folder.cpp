/*
 * Makes a uniquely named folder under the temporary directory, holds a lock on it, and deletes it
 * on destruction. Each creation first sweeps out folders of the same prefix whose lock is free, so
 * the lock is what marks a folder as in use.
 */
#include "converter/sample_folder.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <string_view>
#include <sys/file.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::string_view PREFIX = "brimvale-quality-";
constexpr auto YOUNG_AGE = std::chrono::minutes(1);

} // namespace

CSampleFolder::~CSampleFolder() {
    // Removal comes before the lock is released, so no other converter's sweep can claim the
    // folder meanwhile.
    if (!m_strPath.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(m_strPath, ec);
    }
    if (m_nLockFd >= 0) {
        close(m_nLockFd);
    }
}

bool CSampleFolder::Create() {
    const char* configured = getenv("TMPDIR");
    const std::string parent = configured != nullptr && *configured != '\0' ? configured : "/tmp";
    RemoveAbandoned(parent);
    std::string pattern = parent + "/" + std::string(PREFIX) + "XXXXXX";
    // mkdtemp replaces the X characters in place, so it needs a writable, null-terminated buffer.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (mkdtemp(name.data()) == nullptr) {
        m_strError = "cannot make a folder for the samples in " + parent + ": " + strerror(errno);
        return false;
    }
    m_strPath = name.data();
    // Without O_CLOEXEC a started child would inherit the lock and could keep it after this
    // process died.
    m_nLockFd = open(m_strPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_nLockFd >= 0) {
        flock(m_nLockFd, LOCK_EX | LOCK_NB);
    }
    return true;
}

void CSampleFolder::RemoveAbandoned(const std::string& parent) {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(parent, ec)) {
        const std::string name = entry.path().filename().string();
        // A folder just made is locked a moment later: a young one is left alone.
        if (!name.starts_with(PREFIX) || !entry.is_directory(ec) || entry.is_symlink(ec) ||
            std::filesystem::file_time_type::clock::now() - entry.last_write_time(ec) < YOUNG_AGE) {
            continue;
        }
        // Only a folder nobody holds; another user's cannot be opened or removed by us anyway.
        const int nFd = open(entry.path().c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (nFd < 0) {
            continue;
        }
        // The kernel drops a lock once its last holder is gone, so success means an abandoned
        // folder; LOCK_NB makes a held one fail at once instead of waiting.
        if (flock(nFd, LOCK_EX | LOCK_NB) == 0) {
            std::filesystem::remove_all(entry.path(), ec);
        }
        close(nFd);
    }
}
