// Keeps a test program's log out of the user's own: for the whole program the state folder is a
// temporary one. Tests that read the log set their own. Register it once per test program.
#pragma once

#include "platform/simple_logger.h"
#include "support/test_support.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>

namespace testsupport {

class PrivateLogEnvironment : public testing::Environment {
public:
    void SetUp() override {
        m_stateFolder = std::make_unique<TempDir>();
        setenv("XDG_STATE_HOME", m_stateFolder->Path().c_str(), 1);
    }
    void TearDown() override {
        CSimpleLogger::Release();
        m_stateFolder.reset();
    }

private:
    std::unique_ptr<TempDir> m_stateFolder;
};

} // namespace testsupport
