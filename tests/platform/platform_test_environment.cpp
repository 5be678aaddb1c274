// Keeps the log of the platform tests out of the user's own log: for the whole test program the
// state folder is a temporary one. Tests that read the log set their own.
#include "platform/simple_logger.h"

#include "support/test_support.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>

namespace {

class PlatformTestEnvironment : public testing::Environment {
public:
    void SetUp() override {
        m_stateFolder = std::make_unique<testsupport::TempDir>();
        setenv("XDG_STATE_HOME", m_stateFolder->Path().c_str(), 1);
    }
    void TearDown() override {
        CSimpleLogger::Release();
        m_stateFolder.reset();
    }

private:
    std::unique_ptr<testsupport::TempDir> m_stateFolder;
};

const testing::Environment* const g_environment =
    testing::AddGlobalTestEnvironment(new PlatformTestEnvironment);

} // namespace
