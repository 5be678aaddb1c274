#include "converter/temporary_output.h"

#include "platform/file_util.h"
#include "protocol/free_name.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string FolderOf(const std::string& path) {
    const std::string folder = CFileUtil::GetFileDirectory(path);
    return folder.empty() ? (path.starts_with('/') ? "/" : ".") : folder;
}

// File systems without unnamed files (FAT, exFAT, some network file systems) say so with one
// of these; anything else is a real reason the folder cannot be written.
bool IsUnnamedUnsupported(int nError) {
    return nError == EOPNOTSUPP || nError == EISDIR || nError == EINVAL;
}

} // namespace

CTemporaryOutput::~CTemporaryOutput() {
    Discard();
}

int CTemporaryOutput::Create(const std::string& outputPath, const std::string& partialPath,
                             bool bAllowUnnamed) {
    const std::string folder = FolderOf(outputPath);
    if (bAllowUnnamed) {
        // 0666: the kernel applies the umask, as for any file the user creates.
        m_nFd = open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
        if (m_nFd >= 0) {
            m_strWritePath = "/proc/self/fd/" + std::to_string(m_nFd);
            return OUTPUT_OK;
        }
        if (!IsUnnamedUnsupported(errno)) {
            m_strError = DescribeWriteError(errno, folder);
            return OUTPUT_FAILED;
        }
    }
    m_nFd = open(partialPath.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
    if (m_nFd < 0) {
        m_strError = DescribeWriteError(errno, folder);
        return OUTPUT_FAILED;
    }
    m_strPartialPath = partialPath;
    m_strWritePath = partialPath;
    return OUTPUT_OK;
}

long long CTemporaryOutput::GetSize() const {
    struct stat info {};
    return m_nFd >= 0 && fstat(m_nFd, &info) == 0 ? static_cast<long long>(info.st_size) : -1;
}

int CTemporaryOutput::Publish(const std::string& outputPath, const std::string& postfix,
                              std::string& publishedPath) {
    // Placing the file is the test of a name: only a name taken meanwhile moves on to the next.
    int nError = 0;
    const std::string placed =
        CFreeName::Find(outputPath, postfix, [this, &nError](const std::string& candidate) {
            nError = PlaceAt(candidate);
            return nError == EEXIST;
        });
    if (placed.empty()) {
        m_strError = "no free name was found beside " + outputPath;
        return OUTPUT_FAILED;
    }
    if (nError != 0) {
        m_strError = DescribeWriteError(nError, FolderOf(outputPath));
        return OUTPUT_FAILED;
    }
    publishedPath = placed;
    m_bPublished = true;
    Discard();
    return OUTPUT_OK;
}

// Gives the file the name path without replacing whatever is there: 0, or the errno.
int CTemporaryOutput::PlaceAt(const std::string& path) {
    if (m_strPartialPath.empty()) {
        // Through /proc the unnamed file gets a name without any privilege (AT_EMPTY_PATH
        // would need CAP_DAC_READ_SEARCH); linkat never replaces an existing entry.
        const std::string self = "/proc/self/fd/" + std::to_string(m_nFd);
        return linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0
                   ? 0
                   : errno;
    }
    if (renameat2(AT_FDCWD, m_strPartialPath.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) ==
        0) {
        m_strPartialPath.clear();
        return 0;
    }
    if (errno != EINVAL && errno != ENOSYS) {
        return errno;
    }
    // A file system without RENAME_NOREPLACE: a second name, then the hidden one goes.
    if (link(m_strPartialPath.c_str(), path.c_str()) != 0) {
        return errno;
    }
    unlink(m_strPartialPath.c_str());
    m_strPartialPath.clear();
    return 0;
}

void CTemporaryOutput::Discard() {
    if (!m_bPublished && !m_strPartialPath.empty()) {
        unlink(m_strPartialPath.c_str());
    }
    m_strPartialPath.clear();
    if (m_nFd >= 0) {
        close(m_nFd);
        m_nFd = -1;
    }
}

std::string CTemporaryOutput::DescribeWriteError(int nError, const std::string& folder) {
    switch (nError) {
    case ENOSPC:
    case EDQUOT:
        return "the disk is full: no space left for the output in " + folder;
    case EFBIG: {
        // ffmpeg inherits our limit, so a limit set on the run, not the file system, is the
        // likelier cause; the user can only act on the one that is named.
        rlimit fileSize{};
        if (getrlimit(RLIMIT_FSIZE, &fileSize) == 0 && fileSize.rlim_cur != RLIM_INFINITY) {
            return "the output reached the limit on file size of " +
                   std::to_string(fileSize.rlim_cur) +
                   " bytes that the conversion was started with (ulimit -f)";
        }
        return "the output grew larger than a file may be in " + folder;
    }
    case EACCES:
    case EPERM:
    case EROFS:
        return "the output folder " + folder + " cannot be written to (" + strerror(nError) + ")";
    case ENOENT:
    case ENOTDIR:
        return "the output folder " + folder + " does not exist";
    case ENAMETOOLONG:
        return "the output's name is too long for the file system of " + folder;
    case EIO:
        return "the disk holding " + folder + " reported an input/output error";
    default:
        return "cannot write the output in " + folder + ": " + strerror(nError);
    }
}
