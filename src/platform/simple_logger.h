// The process-wide diagnostic log: spdlog, rotating file $XDG_STATE_HOME/brimvale/brimvale.log
// (5 MiB x 3), safe to call from the worker thread; each line is written to the file as it is
// logged. Nothing is ever printed to the terminal; a log path that is not a regular file (a FIFO,
// a device, a symbolic link) turns logging off.
#pragma once

#include <memory>
#include <string>

namespace spdlog {
class logger;
}

enum LOG_LEVEL { LOG_LEVEL_DEBUG = 0, LOG_LEVEL_INFO = 1, LOG_LEVEL_WARN = 2, LOG_LEVEL_ERROR = 3 };

class CSimpleLogger {
public:
    static CSimpleLogger* GetInstance();
    // Flushes and destroys the instance; a later GetInstance opens the log again.
    static void Release();

    // One message, in the file when this returns. bFlush and bMirror are accepted and have no
    // further effect here.
    void Logger(const std::string& text, LOG_LEVEL level, bool bFlush, bool bMirror);
    void Flush();
    const std::string& GetLogFilePath() const { return m_strPath; }
    // False when the log file could not be opened, or its path holds no regular file.
    bool IsLogging() const { return m_logger != nullptr; }

private:
    CSimpleLogger();

    std::string m_strPath;
    std::shared_ptr<spdlog::logger> m_logger;
};
