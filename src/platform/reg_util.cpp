#include "platform/reg_util.h"

#include "platform/app_util.h"
#include "platform/file_util.h"
#include "platform/pro_config_util.h"
#include "platform/simple_logger.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <utility>

namespace {

// Holds an flock on "<store>.lock" for one read or one read-modify-write. The store itself cannot
// carry the lock: every save renames a new file over it.
class CStoreLock {
public:
    CStoreLock(const std::string& storePath, int operation) {
        m_fd = open((storePath + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (m_fd < 0) {
            m_nError = errno;
            return;
        }
        int rc = 0;
        while ((rc = flock(m_fd, operation)) != 0 && errno == EINTR) {
        }
        if (rc != 0) {
            m_nError = errno;
            close(m_fd);
            m_fd = -1;
        }
    }
    ~CStoreLock() {
        if (m_fd >= 0) {
            close(m_fd);
        }
    }
    CStoreLock(const CStoreLock&) = delete;
    CStoreLock& operator=(const CStoreLock&) = delete;

    bool IsHeld() const { return m_fd >= 0; }
    int GetError() const { return m_nError; }

private:
    int m_fd = -1;
    int m_nError = 0;
};

// Written out at once, as rare as it is: a window ended by a signal loses buffered lines.
void LogSaveFailure(const std::string& storePath, const std::string& keyPath,
                    const std::string& name, const std::string& reason) {
    CSimpleLogger::GetInstance()->Logger("Cannot save [" + keyPath + "] " + name + " to " +
                                             storePath + ": " + reason,
                                         LOG_LEVEL_INFO, true, false);
}

} // namespace

CRegUtil::CRegUtil() : m_strStorePath(CAppUtil::GetUserConfigFolder() + "/registry.ini") {}

CRegUtil::CRegUtil(std::string storePath) : m_strStorePath(std::move(storePath)) {}

std::string CRegUtil::GetCStringRegSZValue(RegRoot /*root*/, const std::string& keyPath,
                                           const std::string& name) const {
    // Saves rename whole files into place, so a reader without the lock (a store in a folder
    // we may not write to) still sees a complete store.
    const CStoreLock lock(m_strStorePath, LOCK_SH);
    CProConfigUtil store;
    store.SetConfigFile(m_strStorePath);
    return store.GetPropertyValue(keyPath, name);
}

bool CRegUtil::SaveCStringRegSZValue(RegRoot /*root*/, const std::string& keyPath,
                                     const std::string& name, const std::string& value) const {
    // Failures are logged here and by the store; the user is never asked about them.
    const std::string folder = CFileUtil::GetFileDirectory(m_strStorePath);
    if (!folder.empty() && !CFileUtil::CreateDirectories(folder)) {
        LogSaveFailure(m_strStorePath, keyPath, name, "its folder cannot be created");
        return false;
    }
    const CStoreLock lock(m_strStorePath, LOCK_EX);
    if (!lock.IsHeld()) {
        LogSaveFailure(m_strStorePath, keyPath, name,
                       std::string("the lock cannot be taken: ") + std::strerror(lock.GetError()));
        return false;
    }
    CProConfigUtil store;
    store.SetConfigFile(m_strStorePath);
    return store.SavePropertyValue(keyPath, name, value);
}
