#include "platform/simple_logger.h"

#include "scoped_env.h"
#include "support/test_support.h"

#include <gtest/gtest.h>
#include <sstream>
#include <thread>

namespace {

using testsupport::ReadTextFile;
using testsupport::TempDir;
using testsupport::WriteTextFile;

class SimpleLogger : public ::testing::Test {
protected:
    void SetUp() override {
        m_env.Set("XDG_STATE_HOME", m_state.Path().c_str());
        CSimpleLogger::Release();
    }
    void TearDown() override { CSimpleLogger::Release(); }

    TempDir m_state;
    ScopedEnv m_env;
};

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
        whole += fromThread && line.starts_with("[20") && line.ends_with(" {} %s");
        sawError = sawError || line.ends_with("] [error] Error On CreateProcess.");
    }
    EXPECT_EQ(whole, 2 * kLines);
    EXPECT_TRUE(sawError) << "bFlush writes the line out at once";
    EXPECT_TRUE(content.ends_with("\n"));
}

TEST_F(SimpleLogger, WithoutAWritableFileItLogsNowhere) {
    WriteTextFile(m_state.File("brimvale"), "a file where the folder should be");
    CSimpleLogger* logger = CSimpleLogger::GetInstance();
    logger->Logger("lost", LOG_LEVEL_INFO, true, false);
    logger->Flush();
    EXPECT_EQ(ReadTextFile(m_state.File("brimvale")), "a file where the folder should be");
}

} // namespace
