// The shipped application folder of the build (configuration and the real `convert`), with the
// user's registry store and log in a temporary home, for tests that run whole conversions.
#pragma once

#include "support/scoped_env.h"
#include "support/test_support.h"

#include <dirent.h>
#include <fstream>
#include <gtest/gtest.h>
#include <string>

class EngineAppTest : public testing::Test {
protected:
    EngineAppTest() {
        m_env.Set("BRIMVALE_APP_DIR", BRIMVALE_BUILD_APP_DIR);
        m_env.Set("XDG_CONFIG_HOME", m_home.File("config").c_str());
        m_env.Set("XDG_STATE_HOME", m_home.File("state").c_str());
    }

    // How many processes have text in their command line (the converter and its ffmpeg name
    // the output folder).
    static int CountProcessesMentioning(const std::string& text) {
        int count = 0;
        DIR* proc = opendir("/proc");
        while (dirent* entry = readdir(proc)) {
            std::ifstream cmdline(std::string("/proc/") + entry->d_name + "/cmdline");
            std::string content((std::istreambuf_iterator<char>(cmdline)),
                                std::istreambuf_iterator<char>());
            if (content.find(text) != std::string::npos) {
                ++count;
            }
        }
        closedir(proc);
        return count;
    }

    ScopedEnv m_env;
    testsupport::TempDir m_home;
    testsupport::TempDir m_media;
};
