// The window tests need one QApplication, on the offscreen platform unless told otherwise, and
// user folders of their own so that no test reads or writes the real registry store or log.
#include "support/test_support.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    testsupport::TempDir userFolders;
    const std::string runtime = userFolders.File("runtime");
    std::filesystem::create_directories(runtime);
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    setenv("XDG_CONFIG_HOME", userFolders.File("config").c_str(), 1);
    setenv("XDG_STATE_HOME", userFolders.File("state").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);

    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
