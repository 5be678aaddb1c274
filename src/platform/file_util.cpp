#include "platform/file_util.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The part after the last '/': the file's name, empty for "/a/b/".
std::string FileName(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The folder a file is created in: "." for a bare name, "/" for a name at the root.
std::string ContainingFolder(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

// A regular file within the size ReadWholeFile reads; errno says why not.
bool IsReadable(const struct stat& st) {
    if (!S_ISREG(st.st_mode)) {
        errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        return false;
    }
    if (st.st_size > static_cast<off_t>(CFileUtil::MAX_READ_SIZE)) {
        errno = EFBIG;
        return false;
    }
    return true;
}

// Reads to the end, failing with EFBIG once more than nLimit bytes came: the file may grow
// while it is read.
bool ReadUpTo(int fd, size_t nLimit, std::string& text) {
    char buffer[65536];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return false;
        }
        if (n == 0) {
            return true;
        }
        if (text.size() + static_cast<size_t>(n) > nLimit) {
            errno = EFBIG;
            return false;
        }
        text.append(buffer, static_cast<size_t>(n));
    }
}

// Creates a hidden temporary file beside the target on a fresh random name. Opening it with 0666
// lets the kernel apply the umask, so a new file gets the mode any other program would give it.
int CreateTemporary(const std::string& folder, const std::string& name, std::string& temp) {
    static constexpr char kLetters[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    constexpr int kAttempts = 100;
    std::mt19937 random(std::random_device{}());
    std::uniform_int_distribution<size_t> pick(0, sizeof kLetters - 2);
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        temp = folder + "/." + name + ".tmp-";
        for (int i = 0; i < 6; ++i) {
            temp += kLetters[pick(random)];
        }
        const int fd = open(temp.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) {
            return fd;
        }
    }
    return -1;
}

// A symlinked settings file stays a symlink: the rename goes to the file it points at.
std::string ResolveTarget(const std::string& path) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
        return path;
    }
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) != nullptr ? std::string(resolved) : path;
}

bool SyncFolder(const std::string& folder) {
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    const bool synced = fsync(fd) == 0;
    close(fd);
    return synced;
}

} // namespace

bool CFileUtil::GetIsFileExist(const std::string& path) {
    std::error_code ec;
    return !path.empty() && fs::is_regular_file(path, ec);
}

bool CFileUtil::GetIsDirectoryExist(const std::string& path) {
    std::error_code ec;
    return !path.empty() && fs::is_directory(path, ec);
}

bool CFileUtil::GetIsFileCanRead(const std::string& path) {
    return GetIsFileExist(path) && access(path.c_str(), R_OK) == 0;
}

bool CFileUtil::GetIsDirectoryCanWrite(const std::string& path) {
    return GetIsDirectoryExist(path) && access(path.c_str(), W_OK | X_OK) == 0;
}

std::string CFileUtil::GetFileDirectory(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return "";
    }
    std::string folder = path.substr(0, slash);
    while (!folder.empty() && folder.back() == '/') {
        folder.pop_back();
    }
    return folder;
}

std::string CFileUtil::GetFileTitle(const std::string& path) {
    return fs::path(FileName(path)).stem().string();
}

std::string CFileUtil::GetFileExtension(const std::string& path) {
    const std::string extension = fs::path(FileName(path)).extension().string();
    return extension.empty() ? extension : extension.substr(1);
}

bool CFileUtil::CreateDirectories(const std::string& path) {
    std::error_code ec;
    fs::create_directories(path, ec);
    return GetIsDirectoryExist(path);
}

bool CFileUtil::DeleteFile(const std::string& path) {
    // unlink refuses folders, so a folder given by mistake survives.
    return unlink(path.c_str()) == 0;
}

bool CFileUtil::ReadWholeFile(const std::string& path, std::string& content) {
    // Looked at before it is opened, since opening a device may already do something.
    struct stat st {};
    if (stat(path.c_str(), &st) != 0 || !IsReadable(st)) {
        return false;
    }
    // Non-blocking: a FIFO put in the file's place meanwhile must not hold the open up.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        return false;
    }
    std::string text;
    const bool bRead = fstat(fd, &st) == 0 && IsReadable(st) && ReadUpTo(fd, MAX_READ_SIZE, text);
    const int nError = errno;
    close(fd);
    if (!bRead) {
        errno = nError;
        return false;
    }
    content = std::move(text);
    return true;
}

bool CFileUtil::WriteAll(int fd, const std::string& content) {
    const char* data = content.data();
    size_t left = content.size();
    while (left > 0) {
        const ssize_t n = write(fd, data, left);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            if (n == 0) {
                errno = EIO; // a write that takes nothing would otherwise leave errno stale
            }
            return false;
        }
        data += n;
        left -= static_cast<size_t>(n);
    }
    return true;
}

bool CFileUtil::WriteFileAtomic(const std::string& path, const std::string& content) {
    if (path.empty() || FileName(path).empty()) {
        errno = EINVAL;
        return false;
    }
    const std::string target = ResolveTarget(path);
    const std::string folder = ContainingFolder(target);
    std::string temp;
    const int fd = CreateTemporary(folder, FileName(target), temp);
    if (fd < 0) {
        return false;
    }
    struct stat existing {};
    const bool bKeepMode = stat(target.c_str(), &existing) == 0;
    bool ok = (!bKeepMode || fchmod(fd, existing.st_mode & 07777) == 0) && WriteAll(fd, content) &&
              fsync(fd) == 0;
    // The first step that failed says why; the clean-up after it must not change that.
    int error = ok ? 0 : errno;
    if (close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (ok && rename(temp.c_str(), target.c_str()) != 0) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        unlink(temp.c_str());
        errno = error;
        return false;
    }
    // The rename is only durable once the folder entry is on disk too.
    SyncFolder(folder);
    return true;
}

bool CFileUtil::CopyFileIfAbsent(const std::string& source, const std::string& target) {
    if (GetIsFileExist(target)) {
        return true;
    }
    std::string content;
    if (FileName(target).empty() || !ReadWholeFile(source, content)) {
        return false;
    }
    const std::string folder = ContainingFolder(target);
    std::string temp;
    const int fd = CreateTemporary(folder, FileName(target), temp);
    if (fd < 0) {
        return false;
    }
    bool ok = WriteAll(fd, content) && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    // link, unlike rename, fails on an existing name; the copy then simply was not needed.
    if (ok && link(temp.c_str(), target.c_str()) != 0 && errno != EEXIST) {
        ok = false;
    }
    unlink(temp.c_str());
    if (ok) {
        SyncFolder(folder);
    }
    return ok && GetIsFileExist(target);
}
