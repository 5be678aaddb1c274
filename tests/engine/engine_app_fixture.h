// The shipped application folder of the build (configuration and the real `convert`), with the
// user's registry store and log in a temporary home, for tests that run whole conversions.
#pragma once

#include "engine/convert_task.h"
#include "support/scoped_env.h"
#include "support/test_support.h"

#include <chrono>
#include <gtest/gtest.h>
#include <string>

class EngineAppTest : public testing::Test {
protected:
    EngineAppTest() {
        m_env.Set("BRIMVALE_APP_DIR", BRIMVALE_BUILD_APP_DIR);
        m_env.Set("XDG_CONFIG_HOME", m_home.File("config").c_str());
        m_env.Set("XDG_STATE_HOME", m_home.File("state").c_str());
    }

    static bool WaitUntilFinished(const CConvertTask& task,
                                  std::chrono::seconds limit = std::chrono::seconds(120)) {
        return testsupport::WaitUntil([&] { return task.m_bFinished.load(); }, limit);
    }

    ScopedEnv m_env;
    testsupport::TempDir m_home;
    testsupport::TempDir m_media;
};
