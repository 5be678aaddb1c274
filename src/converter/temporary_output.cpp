#include "converter/temporary_output.h"

#include "converter/file_mark.h"
#include "platform/file_util.h"
#include "protocol/free_name.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string FolderOf(const std::string& path) {
    const std::string folder = CFileUtil::GetFileDirectory(path);
    return folder.empty() ? (path.starts_with('/') ? "/" : ".") : folder;
}

// File systems without unnamed files (FAT, exFAT, FUSE, some network file systems) say so with
// one of these; anything else is a real reason the folder cannot be written. A folder that truly
// refuses us refuses the named file as well, and says so then.
bool IsUnnamedUnsupported(int nError) {
    return nError == EOPNOTSUPP || nError == EISDIR || nError == EINVAL || nError == EPERM;
}

// What a file system without the operation answers (FAT has no hard links, FUSE file systems
// often no rename flags); anything else is a real failure.
bool IsUnsupported(int nError) {
    return nError == EINVAL || nError == ENOSYS || nError == EOPNOTSUPP || nError == EPERM ||
           nError == EMLINK;
}

// Copies the whole of the file at fromFd into toFd from its start: 0, or the errno.
int CopyFile(int fromFd, int toFd) {
    off_t offset = 0;
    struct stat info {};
    if (fstat(fromFd, &info) != 0 || ftruncate(toFd, 0) != 0 || lseek(toFd, 0, SEEK_SET) != 0) {
        return errno;
    }
    while (offset < info.st_size) {
        const ssize_t n =
            sendfile(toFd, fromFd, &offset, static_cast<size_t>(info.st_size - offset));
        if (n < 0 && errno != EINTR) {
            return errno;
        }
        if (n == 0) {
            return EIO;
        }
    }
    return fsync(toFd) == 0 ? 0 : errno;
}

} // namespace

CTemporaryOutput::~CTemporaryOutput() {
    Discard();
}

int CTemporaryOutput::Create(const std::string& outputPath, const std::string& partialPath,
                             Form form) {
    const std::string folder = FolderOf(outputPath);
    if (form == FORM_ANY) {
        // 0666: the kernel applies the umask, as for any file the user creates.
        m_nFd = open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
        if (m_nFd >= 0) {
            m_strWritePath = "/proc/self/fd/" + std::to_string(m_nFd);
            return OUTPUT_OK;
        }
        if (!IsUnnamedUnsupported(errno)) {
            m_error = DescribeWriteError(errno, folder);
            return OUTPUT_FAILED;
        }
    }
    // Read access too, so that a copy can be made of it where nothing else publishes it.
    m_nFd = open(partialPath.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0666);
    if (m_nFd < 0) {
        m_error = DescribeWriteError(errno, folder);
        return OUTPUT_FAILED;
    }
    CFileMark::MarkPartial(m_nFd);
    m_placing = form == FORM_CLAIMING ? PLACE_CLAIM : PLACE_RENAME;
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
        m_error = {REASON_NO_FREE_NAME, {outputPath}};
        return OUTPUT_FAILED;
    }
    if (nError != 0) {
        m_error = DescribeWriteError(nError, FolderOf(outputPath));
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
    return PlaceNamedAt(path);
}

// The named file takes path by the first way its file system has, learnt once per run.
int CTemporaryOutput::PlaceNamedAt(const std::string& path) {
    if (m_placing == PLACE_RENAME) {
        if (renameat2(AT_FDCWD, m_strPartialPath.c_str(), AT_FDCWD, path.c_str(),
                      RENAME_NOREPLACE) == 0) {
            m_strPartialPath.clear();
            return 0;
        }
        if (!IsUnsupported(errno)) {
            return errno;
        }
        m_placing = PLACE_LINK;
    }
    if (m_placing == PLACE_LINK) {
        // A second name, then the hidden one goes.
        if (link(m_strPartialPath.c_str(), path.c_str()) == 0) {
            unlink(m_strPartialPath.c_str());
            m_strPartialPath.clear();
            return 0;
        }
        if (!IsUnsupported(errno)) {
            return errno;
        }
        m_placing = PLACE_CLAIM;
    }
    return PlaceOverClaim(path);
}

// Claims path with O_EXCL, which every file system has, so nothing else can take it; then the
// finished file is renamed over the claim, our own file, or copied into it where even that fails.
int CTemporaryOutput::PlaceOverClaim(const std::string& path) {
    const int nClaim = CFileMark::Claim(path);
    if (nClaim < 0) {
        return errno;
    }
    int nError = rename(m_strPartialPath.c_str(), path.c_str()) == 0 ? 0 : errno;
    if (nError != 0) {
        nError = CopyFile(m_nFd, nClaim);
        if (nError != 0) {
            unlink(path.c_str());
        }
    }
    close(nClaim);
    if (nError != 0) {
        return nError;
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

CRunReason CTemporaryOutput::DescribeWriteError(int nError, const std::string& folder) {
    switch (nError) {
    case ENOSPC:
    case EDQUOT:
        return {REASON_DISK_FULL, {folder}};
    case EFBIG: {
        // ffmpeg inherits our limit, so a limit set on the run, not the file system, is the
        // likelier cause; the user can only act on the one that is named.
        rlimit fileSize{};
        if (getrlimit(RLIMIT_FSIZE, &fileSize) == 0 && fileSize.rlim_cur != RLIM_INFINITY) {
            return {REASON_FILE_SIZE_LIMIT, {std::to_string(fileSize.rlim_cur)}};
        }
        return {REASON_FILE_TOO_LARGE, {folder}};
    }
    case EACCES:
    case EPERM:
    case EROFS:
        return {REASON_OUTPUT_FOLDER_NOT_WRITABLE, {folder, strerror(nError)}};
    case ENOENT:
    case ENOTDIR:
        return {REASON_OUTPUT_FOLDER_MISSING, {folder}};
    case ENAMETOOLONG:
        return {REASON_OUTPUT_NAME_REFUSED, {folder}};
    case EIO:
        return {REASON_DISK_IO_ERROR, {folder}};
    default:
        return {REASON_WRITE_FAILED, {folder, strerror(nError)}};
    }
}
