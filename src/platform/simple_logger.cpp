#include "platform/simple_logger.h"

#include "platform/app_util.h"
#include "platform/file_util.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <mutex>
#include <spdlog/logger.h>
#include <spdlog/sinks/rotating_file_sink.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::size_t kMaxFileSize = 5 * 1024 * 1024;
// spdlog keeps the current file plus this many rotated ones: three files in all.
constexpr std::size_t kRotatedFiles = 2;

std::mutex g_instanceMutex;
CSimpleLogger* g_pInstance = nullptr;

spdlog::level::level_enum ToSpdlogLevel(LOG_LEVEL level) {
    switch (level) {
    case LOG_LEVEL_DEBUG:
        return spdlog::level::debug;
    case LOG_LEVEL_WARN:
        return spdlog::level::warn;
    case LOG_LEVEL_ERROR:
        return spdlog::level::err;
    case LOG_LEVEL_INFO:
        break;
    }
    return spdlog::level::info;
}

// spdlog opens the log by name with a blocking fopen, so a FIFO put in its place would hang the
// program before its first line. The path is tried here first without blocking and without
// following a link: only a regular file (or none, created empty) is handed on.
bool IsSafeLogFile(const std::string& path) {
    int fd = -1;
    do {
        fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC,
                  0600);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        return false;
    }
    struct stat st {};
    const bool bRegular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    close(fd);
    return bRegular;
}

} // namespace

CSimpleLogger::CSimpleLogger() : m_strPath(CAppUtil::GetUserStateFolder() + "/brimvale.log") {
    CFileUtil::CreateDirectories(CAppUtil::GetUserStateFolder());
    if (!IsSafeLogFile(m_strPath)) {
        // A FIFO, a device or a link where the log belongs: logging stays off.
        return;
    }
    // The converter started later must not inherit the log file.
    spdlog::file_event_handlers handlers;
    handlers.after_open = [](const spdlog::filename_t&, std::FILE* file) {
        fcntl(fileno(file), F_SETFD, FD_CLOEXEC);
    };
    try {
        auto sink = std::make_shared<spdlog::sinks::rotating_file_sink_mt>(
            m_strPath, kMaxFileSize, kRotatedFiles, false, handlers);
        m_logger = std::make_shared<spdlog::logger>("brimvale", std::move(sink));
    } catch (const std::exception&) {
        // No log file, no log: the terminal is never used instead.
        return;
    }
    m_logger->set_pattern("[%Y-%m-%d %H:%M:%S.%e] [%l] %v");
    m_logger->set_level(spdlog::level::debug);
    // Every line is in the file as soon as it is logged: a process ended by a signal, or one
    // still running, would otherwise keep its last lines (the converter's summary, the run's end)
    // in a buffer that never reaches the file.
    m_logger->flush_on(spdlog::level::debug);
    // spdlog reports its own write failures on stderr unless told otherwise.
    m_logger->set_error_handler([](const std::string&) {});
}

CSimpleLogger* CSimpleLogger::GetInstance() {
    const std::lock_guard<std::mutex> guard(g_instanceMutex);
    if (g_pInstance == nullptr) {
        g_pInstance = new CSimpleLogger();
    }
    return g_pInstance;
}

void CSimpleLogger::Release() {
    const std::lock_guard<std::mutex> guard(g_instanceMutex);
    if (g_pInstance != nullptr) {
        g_pInstance->Flush();
        delete g_pInstance;
        g_pInstance = nullptr;
    }
}

void CSimpleLogger::Logger(const std::string& text, LOG_LEVEL level, bool bFlush,
                           bool /*bMirror*/) {
    if (!m_logger) {
        return;
    }
    m_logger->log(ToSpdlogLevel(level), "{}", text);
    if (bFlush) {
        m_logger->flush();
    }
}

void CSimpleLogger::Flush() {
    if (m_logger) {
        m_logger->flush();
    }
}
