// brimvale-cli run as a user would, with settings and state of its own and a ten-second clip
// with sound to convert.
#pragma once

#include "support/scoped_env.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

class CliWithClipTest : public testing::Test {
protected:
    void SetUp() override {
        m_env.Set("XDG_CONFIG_HOME", m_home.File("config").c_str());
        m_env.Set("XDG_STATE_HOME", m_home.File("state").c_str());
        m_env.Set("BRIMVALE_APP_DIR", nullptr);
        ASSERT_TRUE(testsupport::MakeVideoWithAudio(m_media.File("ten.mkv"), 10.0));
    }

    testsupport::RunResult Cli(std::vector<std::string> args) {
        args.insert(args.begin(), std::string(BRIMVALE_BUILD_APP_DIR) + "/brimvale-cli");
        return testsupport::Run(args);
    }

    ScopedEnv m_env;
    testsupport::TempDir m_home;
    testsupport::TempDir m_media;
};
