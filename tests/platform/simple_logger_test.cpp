/*
 * Checks that CSimpleLogger writes each message to its file whole and at once, and that a log it
 * cannot use costs messages but neither blocks the program nor writes to the terminal. The logger
 * is a single instance that finds its file through XDG_STATE_HOME when it is created. The tests
 * therefore set up the folder first, call GetInstance next, and call Release before they arrange
 * another case. Results are read from the file itself, through a path separate from the logger's
 * own descriptor.
 */
#include "platform/simple_logger.h"

#include "support/scoped_env.h"
#include "support/test_support.h"

#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

using testsupport::ReadTextFile;
using testsupport::TempDir;
using testsupport::WriteTextFile;

class SimpleLogger : public ::testing::Test {
protected:
    // An instance left by an earlier test would still have that test's log open, so it is released
    // once the variable names the new folder.
    void SetUp() override {
        m_env.Set("XDG_STATE_HOME", m_state.Path().c_str());
        CSimpleLogger::Release();
    }
    void TearDown() override { CSimpleLogger::Release(); }

    TempDir m_state;
    ScopedEnv m_env;
};

// The main thread and a worker log through the same instance at the same time. The "{} %s" at the
// end of each message must arrive as it is, which shows that the text is not taken for a format.
TEST_F(SimpleLogger, LinesFromTwoThreadsReachTheFileWhole) {
    CSimpleLogger* logger = CSimpleLogger::GetInstance();
    EXPECT_EQ(logger->GetLogFilePath(), m_state.File("brimvale/brimvale.log"));
    constexpr int kLines = 200;
    auto writer = [logger](const std::string& who) {
        for (int i = 0; i < kLines; ++i) {
            logger->Logger(who + " frame= " + std::to_string(i) + " {} %s", LOG_LEVEL_INFO, false,
                           false);
        }
    };
    std::thread worker(writer, "worker");
    writer("main");
    worker.join();
    logger->Logger("Error On CreateProcess.", LOG_LEVEL_ERROR, true, false);

    const std::string content = ReadTextFile(m_state.File("brimvale/brimvale.log"));
    std::istringstream lines(content);
    std::string line;
    int whole = 0;
    bool sawError = false;
    while (std::getline(lines, line)) {
        const bool fromThread = line.find("] [info] worker frame= ") != std::string::npos ||
                                line.find("] [info] main frame= ") != std::string::npos;
        // Adds one only if the line's start, middle and end are all intact. A line torn or mixed
        // with one from the other thread fails, and the sum falls short of 2 * 200 = 400.
        whole += fromThread && line.starts_with("[20") && line.ends_with(" {} %s");
        sawError = sawError || line.ends_with("] [error] Error On CreateProcess.");
    }
    EXPECT_EQ(whole, 2 * kLines);
    EXPECT_TRUE(sawError) << "bFlush writes the line out at once";
    EXPECT_TRUE(content.ends_with("\n"));
}

// A process ended by a signal never flushes: each line must be in the file once it is logged,
// whatever its level, with or without bFlush.
TEST_F(SimpleLogger, EveryLineIsInTheFileAsSoonAsItIsLogged) {
    CSimpleLogger* logger = CSimpleLogger::GetInstance();
    const struct {
        LOG_LEVEL level;
        bool bFlush;
        const char* text;
    } cases[] = {
        {LOG_LEVEL_DEBUG, false, "[run 1] x264 [info]: kb/s:838.90"},
        {LOG_LEVEL_INFO, false, "[run 1] convert-output: /v/movie.mp4"},
        {LOG_LEVEL_WARN, false, "Refused to open the address: javascript:x"},
        {LOG_LEVEL_ERROR, true, "Error On CreateProcess."},
    };
    for (const auto& c : cases) {
        logger->Logger(c.text, c.level, c.bFlush, false);
        // There is no call to Flush before this read, so a line still held in the process's own
        // buffer would be missed.
        EXPECT_TRUE(ReadTextFile(logger->GetLogFilePath()).ends_with(std::string(c.text) + "\n"))
            << c.text;
    }
}

// The converter is started while the log is open; it must not hold the log file too.
TEST_F(SimpleLogger, TheLogFileIsClosedOnExec) {
    CSimpleLogger* logger = CSimpleLogger::GetInstance();
    logger->Logger("opened", LOG_LEVEL_INFO, true, false);
    int found = 0;
    // On Linux each entry here is a link from a descriptor's number to the file it has open.
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        // An entry that can no longer be read gives an empty path, which matches nothing, instead
        // of an exception.
        std::error_code ec;
        if (std::filesystem::read_symlink(entry.path(), ec) == logger->GetLogFilePath()) {
            ++found;
            const int fd = std::stoi(entry.path().filename().string());
            // With this flag the kernel closes the descriptor when a child starts another program;
            // otherwise the converter would inherit it.
            EXPECT_NE(fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
        }
    }
    // Also keeps the test from passing without having checked any descriptor.
    EXPECT_EQ(found, 1);
}

// Messages the log cannot take are dropped: nothing may appear on the terminal instead.
TEST_F(SimpleLogger, AFileItCannotOpenOrWriteIsNeverReplacedByTheTerminal) {
    const std::string folder = m_state.File("brimvale");
    // Kept so that undo can put back the limit, which holds for the whole process and would affect
    // later tests.
    rlimit sizeLimit{};
    getrlimit(RLIMIT_FSIZE, &sizeLimit);
    const struct {
        const char* name;
        std::function<void()> arrange;
        std::function<void()> undo;
    } cases[] = {
        {"a file where the folder should be", [&] { WriteTextFile(folder, "x"); }, [] {}},
        {"a log that cannot take a byte",
         [&] {
             std::filesystem::create_directories(folder);
             std::filesystem::create_symlink("/dev/full", folder + "/brimvale.log");
         },
         [] {}},
        // Full at the file size limit, while the captured terminal output still has room.
        {"a regular log file that may not grow",
         [&] {
             std::filesystem::create_directories(folder);
             // 4095 characters and the newline make 4096 bytes, exactly the limit set below, so
             // not one more byte fits.
             WriteTextFile(folder + "/brimvale.log", std::string(4095, 'x') + "\n");
             // By default this signal ends the process when a write passes the limit; ignored, it
             // lets the write fail with an error instead.
             signal(SIGXFSZ, SIG_IGN);
             rlimit full = sizeLimit;
             // Only the soft limit is lowered. The hard limit stays, so raising the soft one again
             // needs no privilege.
             full.rlim_cur = 4096;
             setrlimit(RLIMIT_FSIZE, &full);
         },
         [&] {
             setrlimit(RLIMIT_FSIZE, &sizeLimit);
             signal(SIGXFSZ, SIG_DFL);
         }},
    };
    for (const auto& c : cases) {
        std::filesystem::remove_all(folder);
        c.arrange();
        // Lies beside the log folder, not in it, so remove_all does not touch it.
        const std::string captured = m_state.File("stderr.txt");
        // Descriptor 2 is pointed at a file while the logger works, and the copy in saved brings
        // the real one back afterwards.
        const int saved = dup(2);
        const int into = open(captured.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(into, 2);
        CSimpleLogger* logger = CSimpleLogger::GetInstance();
        logger->Logger("lost", LOG_LEVEL_ERROR, true, false);
        logger->Flush();
        // Released before undo and before stderr is restored, so that anything written on closing
        // still meets the broken log and would be captured.
        CSimpleLogger::Release();
        c.undo();
        dup2(saved, 2);
        close(saved);
        close(into);
        EXPECT_EQ(ReadTextFile(captured), "") << c.name;
    }
}

// A FIFO where the log belongs would block a plain open until some reader came, before the
// window or the CLI did anything. The log is off instead, and the FIFO is left as it was.
TEST_F(SimpleLogger, AFifoOrALinkInPlaceOfTheLogTurnsLoggingOffWithoutBlocking) {
    const std::string folder = m_state.File("brimvale");
    const std::string log = folder + "/brimvale.log";
    const std::string fifo = m_state.File("fifo");
    const std::string text = m_state.File("elsewhere.log");
    const struct {
        const char* name;
        std::function<void()> arrange;
    } cases[] = {
        {"a FIFO", [&] { ASSERT_EQ(mkfifo(log.c_str(), 0600), 0); }},
        {"a link to a FIFO", [&] { std::filesystem::create_symlink(fifo, log); }},
        {"a link to a regular file", [&] { std::filesystem::create_symlink(text, log); }},
    };
    // Made once, outside the log folder, so it survives the remove_all of each case.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const auto& c : cases) {
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        WriteTextFile(text, "");
        c.arrange();
        std::atomic<bool> bOpened{false};
        // The logger is opened in a thread of its own because a blocking open would otherwise hang
        // the whole test program; here it becomes a failure after 20 seconds.
        std::thread opener([&] {
            CSimpleLogger::GetInstance()->Logger("into the pipe", LOG_LEVEL_INFO, true, false);
            bOpened = true;
        });
        const bool bReturned =
            testsupport::WaitUntil([&] { return bOpened.load(); }, std::chrono::seconds(20));
        if (!bReturned) {
            // A blocked open ends once a reader comes; the thread can then be joined.
            const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
            // In the first case the log is itself a FIFO and needs its own reader. O_NONBLOCK lets
            // both opens return even if no writer is there.
            const int logReader = open(log.c_str(), O_RDONLY | O_NONBLOCK);
            opener.join();
            close(reader);
            close(logReader);
        } else {
            opener.join();
        }
        EXPECT_TRUE(bReturned) << c.name;
        EXPECT_FALSE(CSimpleLogger::GetInstance()->IsLogging()) << c.name;
        CSimpleLogger::Release();
        struct stat st {};
        // Unlike stat, lstat looks at the link itself, so a link that is still in place does not
        // count as a regular file even if it points to one.
        EXPECT_EQ(lstat(log.c_str(), &st), 0) << c.name;
        EXPECT_FALSE(S_ISREG(st.st_mode)) << c.name << ": replaced by a new file";
        // A link to an ordinary file must not be followed either: nothing may be written to its
        // target.
        EXPECT_EQ(ReadTextFile(text), "") << c.name;
    }
}

// The first pass starts without folder or file, so the logger has to create both. The second
// replaces that log with one known line, which must still be at the start afterwards: the logger
// appends and does not truncate.
TEST_F(SimpleLogger, AnAbsentOrRegularLogFileIsWritten) {
    const std::string log = m_state.File("brimvale/brimvale.log");
    for (const bool bExisting : {false, true}) {
        if (bExisting) {
            WriteTextFile(log, "earlier line\n");
        }
        CSimpleLogger* logger = CSimpleLogger::GetInstance();
        EXPECT_TRUE(logger->IsLogging()) << bExisting;
        logger->Logger("a line", LOG_LEVEL_INFO, true, false);
        CSimpleLogger::Release();
        EXPECT_TRUE(ReadTextFile(log).ends_with("] [info] a line\n")) << ReadTextFile(log);
    }
    EXPECT_TRUE(ReadTextFile(log).starts_with("earlier line\n"));
}

} // namespace
