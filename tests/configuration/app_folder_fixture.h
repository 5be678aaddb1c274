// A temporary application folder with its own config/, user store and log for one test, so
// the process-wide configuration objects read only what the test writes.
#pragma once

#include "configuration/product_config.h"
#include "configuration/ui_layout.h"
#include "platform/encode_proxy.h"
#include "platform/simple_logger.h"
#include "support/scoped_env.h"
#include "support/test_support.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>

class AppFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(m_dir.File("app/config"));
        m_env.Set("BRIMVALE_APP_DIR", m_dir.File("app").c_str());
        m_env.Set("XDG_CONFIG_HOME", m_dir.File("user-config").c_str());
        m_env.Set("XDG_STATE_HOME", m_dir.File("user-state").c_str());
        m_env.Set("XDG_DOCUMENTS_DIR", m_dir.File("documents").c_str());
        ReleaseSingletons();
    }
    void TearDown() override { ReleaseSingletons(); }

    std::string ConfigFile(const std::string& name) const {
        return m_dir.File("app/config/" + name);
    }
    void WriteProductConfig(const std::string& xml) const {
        ASSERT_EQ(CEncodeProxy().Encode(xml, ConfigFile("pfile.cf")), 0);
    }
    // Everything logged so far in this test.
    static std::string ReadLog() {
        CSimpleLogger* pLogger = CSimpleLogger::GetInstance();
        pLogger->Flush();
        return testsupport::ReadTextFile(pLogger->GetLogFilePath());
    }
    static int CountOccurrences(const std::string& text, const std::string& part) {
        int count = 0;
        for (auto pos = text.find(part); pos != std::string::npos;
             pos = text.find(part, pos + part.size())) {
            ++count;
        }
        return count;
    }

    testsupport::TempDir m_dir;
    ScopedEnv m_env;

private:
    static void ReleaseSingletons() {
        CProductConfig::Release();
        CUiLayout::ReleaseInstance();
        CSimpleLogger::Release();
    }
};
